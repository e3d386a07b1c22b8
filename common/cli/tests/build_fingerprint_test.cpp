/*
 * Checks ThisFingerprint against the running system, the round trip and strictness of the text
 * form, and the naming of the parts that differ. The Box2D build-id is held against what readelf
 * reads from the file that /proc/self/maps shows as mapped, so the loaded copy is what is checked.
 * The Box2D half is skipped, not failed, when readelf gives no answer.
 */
#include "common/cli/build_fingerprint.h"

#include <gtest/gtest.h>

#include <box2d/b2_common.h>
#include <gnu/libc-version.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

// What binutils reads from the file on disk, to hold the loaded object's
// note against; empty when readelf is missing.
std::string BuildIdByReadelf(const std::string& path)
{
    // The path is wrapped in single quotes for the shell, and stderr is dropped so that only
    // readelf's notes reach the pipe.
    const std::string command = "readelf -n '" + path + "' 2>/dev/null";
    // Using pclose as the deleter closes the pipe on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return "";
    char line[512];
    const std::string label = "Build ID: ";
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text(line);
        const std::size_t at = text.find(label);
        if (at != std::string::npos)
            return text.substr(at + label.size(), text.find_first_of("\r\n", at) - at - label.size());
    }
    return "";
}

// The file of the mapped libbox2d, as the kernel lists it.
std::string MappedBox2dPath()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // On a maps line the mapped file's path starts at the first '/', so only that tail is
        // searched and returned.
        const std::size_t at = line.find('/');
        if (at != std::string::npos && line.find("/libbox2d.so", at) != std::string::npos)
            return line.substr(at);
    }
    return "";
}

TEST(BuildFingerprint, NamesTheLoadedBox2dTheMachineAndTheCLibrary)
{
    // Referenced so that the library is loaded; a program's copy of this
    // record is what must not be taken for the library.
    ASSERT_EQ(b2_version.major, 2);
    const BuildFingerprint& here = ThisFingerprint();
#if defined(__x86_64__) && !defined(__ILP32__)
    EXPECT_EQ(here.machine, "amd64");
#elif defined(__aarch64__)
    EXPECT_EQ(here.machine, "arm64");
#endif
    EXPECT_EQ(here.libc, gnu_get_libc_version());
    // The text form must read back to the same fingerprint, and the streamed text shows it when it
    // does not.
    EXPECT_EQ(ParseFingerprint(FingerprintText(here)), here) << FingerprintText(here);

    const std::string path = MappedBox2dPath();
    ASSERT_FALSE(path.empty());
    const std::string onDisk = BuildIdByReadelf(path);
    // Without readelf's answer there is nothing to hold the loaded note against.
    if (onDisk.empty())
        GTEST_SKIP() << "readelf cannot name the build id of " << path;
    EXPECT_EQ(LoadedLibraryBuildId("libbox2d.so"), onDisk) << path;
    // The fingerprint keeps only the first 12 hex digits of the full build-id.
    EXPECT_EQ(here.box2d, onDisk.substr(0, 12));
    // A name that matches no loaded library gives an empty id.
    EXPECT_EQ(LoadedLibraryBuildId("libnot-loaded-here.so"), "");
}

TEST(BuildFingerprint, TextIsReadBackOnlyInItsOwnForm)
{
    const BuildFingerprint sample{"arm64", "0123456789ab", "2.37"};
    EXPECT_EQ(FingerprintText(sample), "arm64 box2d:0123456789ab libc:2.37");
    EXPECT_EQ(ParseFingerprint("arm64 box2d:0123456789ab libc:2.37"), sample);

    // Each text breaks one rule of the form: missing parts, wrong order, a doubled or trailing
    // space, an empty part, a colon inside a part, extra words, a 17-character part, a tab, or a
    // DEL byte.
    const char* refused[] = {
        "",
        "arm64",
        "arm64 box2d:0123456789ab",
        "arm64 libc:2.37 box2d:0123456789ab",
        "arm64  box2d:0123456789ab libc:2.37",
        "arm64 box2d:0123456789ab libc:2.37 ",
        "arm64 box2d: libc:2.37",
        "arm64 box2d:01234567:89ab libc:2.37",
        "arm64 box2d:0123456789ab libc:2.37 extra",
        "arm64 box2d:0123456789abcdef0 libc:2.37",  // a part longer than 16
        "arm\t64 box2d:0123456789ab libc:2.37",
        "arm64 box2d:0123456789ab libc:2.3\x7f",
    };
    for (const char* text : refused)
        EXPECT_FALSE(ParseFingerprint(text)) << '"' << text << '"';
}

TEST(BuildFingerprint, EveryPartThatDiffersIsNamed)
{
    const BuildFingerprint here{"amd64", "bdf59756c0f4", "2.36"};
    // Identical fingerprints give no differences at all.
    EXPECT_TRUE(CompareFingerprints(here, here).empty());
    // All three parts differ here, so the order machine, Box2D, C library can be checked, along
    // with the here and there values.
    const auto differences = CompareFingerprints(here, {"arm64", "0123456789ab", "2.37"});
    ASSERT_EQ(differences.size(), 3u);
    EXPECT_EQ(differences[0].part, "MACHINE");
    EXPECT_EQ(differences[1].part, "BOX2D BUILD");
    EXPECT_EQ(differences[2].part, "C LIBRARY");
    EXPECT_EQ(differences[2].here, "2.36");
    EXPECT_EQ(differences[2].there, "2.37");
}

}  // namespace
