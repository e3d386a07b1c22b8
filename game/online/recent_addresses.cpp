/*
 * Keeps the addresses this player joined in a small text file. ReadRecentAddresses reads at most
 * READ_LIMIT bytes, splits them into lines, passes each through CanonicalAddress and keeps the
 * first RECENT_ADDRESS_COUNT distinct results. RememberAddress reads that list, moves the new
 * canonical address to the front, trims the list and hands it to WriteList. WriteList writes a
 * sibling ".tmp" file, flushes and fsyncs it, then renames it over the real file. CanonicalAddress
 * is the one filter that both reading and remembering use.
 */
#include "game/online/recent_addresses.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "game/net/net_address.h"

namespace {

// A file of eight short lines is far smaller; whatever is beyond is not ours.
constexpr std::size_t READ_LIMIT = 16 * 1024;

// Only lower-case letters, digits, dot and hyphen pass. The host is lowered first, so capitals are
// still accepted, but a colon, a space or any other byte refuses the address.
bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Only A to Z are changed; every other byte is left as it is, so non-ASCII bytes go on to fail
// IsHostCharacter.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool WriteList(const std::filesystem::path& file, const std::vector<std::string>& list, std::string* why)
{
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (!out) {
        *why = std::strerror(errno);
        return false;
    }
    bool written = true;
    for (const std::string& address : list)
        written = written && std::fprintf(out, "%s\n", address.c_str()) > 0;
    // fsync before the rename: otherwise a crash could still leave an empty list.
    written = written && std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    // errno is saved before fclose, which may change it, so a write failure reports its own error.
    const int error = errno;
    const bool closed = std::fclose(out) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), file.c_str()) != 0) {
        *why = std::strerror(written && closed ? errno : error);
        // The temporary file is removed on every failure, so no stray ".tmp" is left beside the
        // list.
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string CanonicalAddress(const std::string& text)
{
    // Length is checked before parsing, so a long garbage line is never parsed; a 65-character
    // line gives empty.
    if (text.size() > ADDRESS_LENGTH_LIMIT)
        return {};
    std::string why;
    const std::optional<NetAddress> address = ParseNetAddress(text, &why);
    if (!address)
        return {};
    const std::string host = Lowered(address->host);
    if (!std::ranges::all_of(host, IsHostCharacter))
        return {};
    // The port is always written: "Game.Example:4000" becomes "game.example:4000".
    std::string canonical = host + ":" + std::to_string(address->port);
    // Checked again because ":PORT" can go over: a 60-character host plus ":27461" makes 66.
    return canonical.size() <= ADDRESS_LENGTH_LIMIT ? canonical : std::string();
}

std::vector<std::string> ReadRecentAddresses(const std::filesystem::path& file)
{
    std::vector<std::string> list;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (!in)
        return list;
    // The buffer is sized to the limit and shrunk to what fread returned, so only the first 16 KiB
    // are ever looked at.
    std::string text(READ_LIMIT, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), in));
    std::fclose(in);
    std::size_t start = 0;
    while (start < text.size() && list.size() < RECENT_ADDRESS_COUNT) {
        std::size_t end = text.find('\n', start);
        // A last line cut by the read limit is not trusted whole.
        if (end == std::string::npos && text.size() == READ_LIMIT)
            break;
        // A final line with no newline is still taken when the whole file fitted in the buffer.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Strips the carriage return of CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // At the last line, end equals the size, so start passes the size and the loop ends.
        start = end + 1;
        const std::string address = CanonicalAddress(line);
        // Duplicates are judged after canonicalising: "A.b:1" and "a.b:1" keep only the first one.
        if (!address.empty() && std::ranges::find(list, address) == list.end())
            list.push_back(address);
    }
    return list;
}

bool RememberAddress(const std::filesystem::path& file, const std::string& address, std::string* why)
{
    const std::string canonical = CanonicalAddress(address);
    if (canonical.empty()) {
        *why = "not an address";
        return false;
    }
    std::vector<std::string> list = ReadRecentAddresses(file);
    // Erasing before inserting moves an existing entry to the top instead of listing it twice.
    std::erase(list, canonical);
    list.insert(list.begin(), canonical);
    if (list.size() > RECENT_ADDRESS_COUNT)
        list.resize(RECENT_ADDRESS_COUNT);
    return WriteList(file, list, why);
}
