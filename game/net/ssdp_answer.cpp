#include "game/net/ssdp_answer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace {

// No router's description URL is near this.
constexpr std::size_t URL_BYTES_MAX = 256;

bool StartsWithNoCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<std::string> SsdpDescriptionUrl(std::string_view answer, std::uint32_t from)
{
    if (!StartsWithNoCase(answer, "HTTP/1.1 200"))
        return std::nullopt;
    // Walks CRLF-separated lines; a last line without CRLF runs to the end, and start = end + 2
    // then passes the size, ending the loop.
    for (std::size_t start = 0; start < answer.size();) {
        std::size_t end = answer.find("\r\n", start);
        if (end == std::string_view::npos)
            end = answer.size();
        const std::string_view line = answer.substr(start, end - start);
        start = end + 2;
        // Header names match without case; the first LOCATION line decides the result, even when
        // it is refused.
        if (!StartsWithNoCase(line, "LOCATION:"))
            continue;
        const std::string_view url = Trimmed(line.substr(9));
        // Printable without spaces: miniupnpc takes it as a C string.
        const bool printable = std::all_of(url.begin(), url.end(), [](char c) { return c > ' ' && c < 127; });
        if (url.size() > URL_BYTES_MAX || !printable || !StartsWithNoCase(url, "http://"))
            return std::nullopt;
        const std::string_view rest = url.substr(7);
        const std::size_t hostEnd = rest.find_first_of(":/");
        if (hostEnd == std::string_view::npos)
            return std::nullopt;
        const std::string host(rest.substr(0, hostEnd));
        in_addr address{};
        // inet_pton takes only a dotted IPv4 literal, so a name is never resolved; s_addr and from
        // are both in network order and must be equal.
        if (inet_pton(AF_INET, host.c_str(), &address) != 1 || address.s_addr != from)
            return std::nullopt;
        return std::string(url);
    }
    // A 200 answer without any LOCATION line gives nothing.
    return std::nullopt;
}
