#pragma once
// The addresses this player joined last, newest first, kept in a small text
// file of the data folder: one "HOST:PORT" a line. The file is untrusted:
// lines that are not an address are skipped and no more than a few are read.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// How many addresses are kept.
constexpr std::size_t RECENT_ADDRESS_COUNT = 8;
// The file, in the data folder (the working folder).
inline constexpr const char* RECENT_ADDRESSES_FILE = "recent_addresses.txt";
// The longest address kept; a longer line is garbage.
constexpr std::size_t ADDRESS_LENGTH_LIMIT = 64;

// The addresses in file, newest first, at most RECENT_ADDRESS_COUNT, each once
// and each as ParseNetAddress accepts it. Empty when the file is missing or
// cannot be read.
std::vector<std::string> ReadRecentAddresses(const std::filesystem::path& file);

// Puts address on top of the list in file (moving it there when it was
// already listed) and drops the oldest beyond RECENT_ADDRESS_COUNT. Written to
// a temporary file and renamed, so the list is never half-written. False,
// with the reason in *why, when it could not be kept or address is not one.
bool RememberAddress(const std::filesystem::path& file, const std::string& address, std::string* why);

// The address as the list keeps it: "HOST:PORT", the port always given.
// Empty when text is not an address the list would keep.
std::string CanonicalAddress(const std::string& text);
