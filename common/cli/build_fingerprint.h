#pragma once
// What the world depends on besides our own source: the same commit steps a
// different world on another machine (floating-point contraction differs on
// arm64), with another build of the physics library or with another C
// library's maths functions. Two machines play together, and a replay plays
// true, only where all of these agree.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct BuildFingerprint {
    std::string machine;  // Debian's architecture name, e.g. "amd64"
    std::string box2d;    // the loaded libbox2d's GNU build-id, first 12 hex digits; "none"
    std::string libc;     // the C library's version at run time, e.g. "2.36"

    bool operator==(const BuildFingerprint&) const = default;
};

// FingerprintText is at most this long; each part at most FINGERPRINT_PART_MAX.
constexpr std::size_t FINGERPRINT_MAX = 64;
constexpr std::size_t FINGERPRINT_PART_MAX = 16;
static_assert(FINGERPRINT_MAX >= 3 * FINGERPRINT_PART_MAX + sizeof " box2d:" - 1 + sizeof " libc:" - 1);

// This process's fingerprint, looked up once. Box2D is the loaded
// libbox2d.so, so the program must link it ("none" otherwise).
const BuildFingerprint& ThisFingerprint();

// "amd64 box2d:bdf59756c0f4 libc:2.36": short and printable.
std::string FingerprintText(const BuildFingerprint& fingerprint);
// The fingerprint in text, which is untrusted: nullopt unless it is exactly
// FingerprintText's form with printable parts of bounded length.
std::optional<BuildFingerprint> ParseFingerprint(std::string_view text);

// A part that differs, named for the player: "C LIBRARY", "2.36", "2.37".
struct FingerprintDifference {
    std::string part;
    std::string here;
    std::string there;
};
// Every part that differs, in the order machine, Box2D, C library.
std::vector<FingerprintDifference> CompareFingerprints(const BuildFingerprint& here, const BuildFingerprint& there);

// The GNU build-id (lowercase hex) of the first loaded library whose file
// name starts with fileName; empty when none is loaded or it carries none.
std::string LoadedLibraryBuildId(std::string_view fileName);
