/*
 * Builds a short text fingerprint of the running build from the target machine name, the first
 * twelve hex digits of the loaded libbox2d's GNU build-id, and the C library version, and parses
 * and compares such texts. The build-id is found by walking the loaded objects with
 * dl_iterate_phdr, picking the first whose file name starts with the wanted name, and reading the
 * NT_GNU_BUILD_ID note from its PT_NOTE segments. Each part is cleaned by Part using the same
 * character rule PartIsValid checks. ThisFingerprint computes the fingerprint once and keeps it.
 */
#include "common/cli/build_fingerprint.h"

#include <gnu/libc-version.h>
#include <link.h>

#include <algorithm>
#include <cstring>

#ifndef TOVRENIX_SYSTEM_PROCESSOR
#define TOVRENIX_SYSTEM_PROCESSOR "unknown"
#endif

namespace {

// Named as Debian names them, from the compiler's own view of the target,
// so that a cross build names the machine it runs on.
constexpr const char* MachineName()
{
#if defined(__x86_64__) && defined(__ILP32__)
    return "x32";
#elif defined(__x86_64__)
    return "amd64";
#elif defined(__i386__)
    return "i386";
#elif defined(__aarch64__)
    return "arm64";
#elif defined(__arm__) && defined(__ARM_PCS_VFP)
    return "armhf";
#elif defined(__arm__)
    return "armel";
#elif defined(__powerpc64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return "ppc64el";
#elif defined(__s390x__)
    return "s390x";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__mips__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && defined(__LP64__)
    return "mips64el";
#elif defined(__mips__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return "mipsel";
#else
    return TOVRENIX_SYSTEM_PROCESSOR;
#endif
}

// Twelve hex digits tell builds apart and still fit a line on the screen.
constexpr std::size_t BOX2D_ID_DIGITS = 12;

struct Search {
    std::string_view name;
    std::string buildId;
};

std::size_t Align(std::size_t size, std::size_t alignment)
{
    // Rounds up to a multiple of alignment, which must not be zero: size 5 with alignment 4 gives
    // (5 + 3) / 4 * 4 = 8.
    return (size + alignment - 1) / alignment * alignment;
}

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0xa3 becomes "a3".
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

// The build-id in one PT_NOTE segment, or "".
std::string BuildIdInNotes(const unsigned char* at, std::size_t size, std::size_t alignment)
{
    const unsigned char* end = at + size;
    // The header is copied out with memcpy because the note bytes need not be aligned for a direct
    // read.
    while (static_cast<std::size_t>(end - at) >= sizeof(ElfW(Nhdr))) {
        ElfW(Nhdr) note;
        std::memcpy(&note, at, sizeof note);
        const std::size_t left = static_cast<std::size_t>(end - at) - sizeof note;
        const std::size_t nameSize = Align(note.n_namesz, alignment);
        const std::size_t descSize = Align(note.n_descsz, alignment);
        // Both padded sizes must fit in the bytes left after the header; the second test subtracts
        // only after the first has passed, so it cannot underflow. A truncated note ends the
        // search.
        if (nameSize > left || descSize > left - nameSize)
            break;
        const unsigned char* name = at + sizeof note;
        // An n_namesz of 4 covers "GNU" and its terminating zero; the descriptor is read at its
        // unpadded length.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
            return Hex(name + nameSize, note.n_descsz);
        at = name + nameSize + descSize;
    }
    return "";
}

// The file name's last component.
std::string_view BaseName(const char* path)
{
    const std::string_view text = path ? path : "";
    const std::size_t slash = text.rfind('/');
    return slash == std::string_view::npos ? text : text.substr(slash + 1);
}

int VisitObject(dl_phdr_info* info, std::size_t, void* data)
{
    Search& search = *static_cast<Search*>(data);
    // Returning 0 keeps the walk going; the match is on the name's start, so versioned file names
    // also match.
    if (!BaseName(info->dlpi_name).starts_with(search.name))
        return 0;
    // Stops at the first PT_NOTE segment that yields an id.
    for (ElfW(Half) i = 0; i < info->dlpi_phnum && search.buildId.empty(); ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_NOTE) {
            // dlpi_addr is the load bias; adding it to p_vaddr gives where the segment sits in
            // memory.
            const auto* notes = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
            search.buildId = BuildIdInNotes(notes, segment.p_memsz, segment.p_align == 8 ? 8 : 4);
        }
    }
    // Returning 1 ends the walk at the first matching object, even when it held no id.
    return 1;
}

// The library whose code steps the world, found by its file name: the
// address of its data would not do, since a program may hold a copy of it.
std::string Box2dBuildId()
{
    const std::string id = LoadedLibraryBuildId("libbox2d.so");
    // "none" when no matching library or no id was found; otherwise 12 hex digits, which is six
    // bytes of the id.
    return id.empty() ? "none" : id.substr(0, BOX2D_ID_DIGITS);
}

bool PartIsValid(std::string_view part)
{
    if (part.empty() || part.size() > FINGERPRINT_PART_MAX)
        return false;
    for (char c : part) {
        // Rejects space and control characters, DEL and above, and ':'.
        if (c <= ' ' || c > '~' || c == ':')
            return false;
    }
    return true;
}

// A part as ParseFingerprint takes it, whatever the system said.
std::string Part(std::string_view said)
{
    std::string part(said.substr(0, FINGERPRINT_PART_MAX));
    std::ranges::replace_if(part, [](char c) { return c <= ' ' || c > '~' || c == ':'; }, '_');
    return part.empty() ? "none" : part;
}

// The text after prefix when text starts with it.
std::optional<std::string_view> After(std::string_view text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return std::nullopt;
    return text.substr(prefix.size());
}

}  // namespace

std::string LoadedLibraryBuildId(std::string_view fileName)
{
    Search search;
    search.name = fileName;
    dl_iterate_phdr(VisitObject, &search);
    return search.buildId;
}

const BuildFingerprint& ThisFingerprint()
{
    // Computed on the first call and reused after that.
    static const BuildFingerprint fingerprint{Part(MachineName()), Part(Box2dBuildId()), Part(gnu_get_libc_version())};
    return fingerprint;
}

std::string FingerprintText(const BuildFingerprint& fingerprint)
{
    return fingerprint.machine + " box2d:" + fingerprint.box2d + " libc:" + fingerprint.libc;
}

std::optional<BuildFingerprint> ParseFingerprint(std::string_view text)
{
    if (text.size() > FINGERPRINT_MAX)
        return std::nullopt;
    const std::size_t first = text.find(' ');
    // When there is no first space, find is not called with npos + 1, which would wrap to 0.
    const std::size_t second = first == std::string_view::npos ? first : text.find(' ', first + 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    const std::string_view machine = text.substr(0, first);
    // "amd64 box2d:0123 libc:2.36" splits into amd64, 0123 and 2.36; any further space left in the
    // libc field makes PartIsValid fail.
    const auto box2d = After(text.substr(first + 1, second - first - 1), "box2d:");
    const auto libc = After(text.substr(second + 1), "libc:");
    if (!box2d || !libc || !PartIsValid(machine) || !PartIsValid(*box2d) || !PartIsValid(*libc))
        return std::nullopt;
    return BuildFingerprint{std::string(machine), std::string(*box2d), std::string(*libc)};
}

std::vector<FingerprintDifference> CompareFingerprints(const BuildFingerprint& here, const BuildFingerprint& there)
{
    std::vector<FingerprintDifference> differences;
    auto compare = [&](const char* part, const std::string& a, const std::string& b) {
        if (a != b)
            differences.push_back({part, a, b});
    };
    // One entry per differing part, in this fixed order, with here's value before there's; equal
    // fingerprints give an empty vector.
    compare("MACHINE", here.machine, there.machine);
    compare("BOX2D BUILD", here.box2d, there.box2d);
    compare("C LIBRARY", here.libc, there.libc);
    return differences;
}
