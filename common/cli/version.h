#pragma once
// The version every program prints: the project version and the git commit
// the build was made from.
#include <cstddef>
#include <string>
#include <string_view>

// "PROGRAM VERSION (commit HASH)"; HASH is "unknown" when built without git
// and ends in "-dirty" when built from a tree with changes not committed.
std::string VersionText(std::string_view program);
// "VERSION-HASH": what two machines must share to play online.
std::string BuildId();

// A build id is at most this long wherever it is stored or sent: room for
// BuildId and a machine's fingerprint after it.
constexpr std::size_t BUILD_ID_MAX = 128;
