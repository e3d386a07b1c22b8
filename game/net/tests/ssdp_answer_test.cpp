/*
 * Checks that SsdpDescriptionUrl takes the LOCATION URL from an SSDP search answer only when the
 * answer has a 200 status and the URL is plain http with a path, on the very address that
 * answered. Answer wraps one header line in a full answer, and Address gives the answering
 * address. Each case runs under its own trace, so a failure names the case.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <string>

#include "game/net/ssdp_answer.h"

namespace {

// The address in network byte order, the form a recvfrom sender's sin_addr.s_addr has.
std::uint32_t Address(const char* text)
{
    in_addr address{};
    inet_pton(AF_INET, text, &address);
    return address.s_addr;
}

// The header line goes between the status and common headers, with a closing blank line; status
// lets a case send a NOTIFY or an error instead of a 200.
std::string Answer(const std::string& location, const char* status = "HTTP/1.1 200 OK")
{
    return std::string(status) + "\r\nCACHE-CONTROL: max-age=120\r\n" +
           "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n" + location +
           "\r\nSERVER: Debian/12 UPnP/1.1 MiniUPnPd/2.3.1\r\n\r\n";
}

TEST(SsdpAnswer, OnlyAnHttpUrlOnTheAnsweringAddressIsTaken)
{
    const std::uint32_t router = Address("10.77.0.1");
    // The nul-byte case gives its string an explicit length of 29, so the nul stays inside the
    // text rather than ending it before the path.
    const struct {
        const char* what;
        std::string answer;
        const char* url;  // null: refused
    } cases[] = {
        {"router", Answer("LOCATION: http://10.77.0.1:34231/rootDesc.xml"), "http://10.77.0.1:34231/rootDesc.xml"},
        {"any case, spaces around", Answer("location:   http://10.77.0.1/rootDesc.xml \t"),
         "http://10.77.0.1/rootDesc.xml"},
        {"no port", Answer("Location: HTTP://10.77.0.1/desc"), "HTTP://10.77.0.1/desc"},
        {"last line without an end", "HTTP/1.1 200 OK\r\nLOCATION: http://10.77.0.1:80/d", "http://10.77.0.1:80/d"},
        {"another machine", Answer("LOCATION: http://10.77.0.9:34231/rootDesc.xml"), nullptr},
        {"a name to resolve", Answer("LOCATION: http://router.lan:34231/rootDesc.xml"), nullptr},
        {"not http", Answer("LOCATION: https://10.77.0.1:34231/rootDesc.xml"), nullptr},
        {"no path", Answer("LOCATION: http://10.77.0.1"), nullptr},
        {"too long", Answer("LOCATION: http://10.77.0.1/" + std::string(300, 'a')), nullptr},
        {"not an answer", Answer("LOCATION: http://10.77.0.1/d", "NOTIFY * HTTP/1.1"), nullptr},
        {"an error", Answer("LOCATION: http://10.77.0.1/d", "HTTP/1.1 404 Not Found"), nullptr},
        {"no location", Answer("USN: uuid:1"), nullptr},
        {"empty", "", nullptr},
        {"status only", "HTTP/1.1 200", nullptr},
        {"a nul byte", Answer(std::string("LOCATION: http://10.77.0.1\0/d", 29)), nullptr},
        {"a space inside", Answer("LOCATION: http://10.77.0.1/a b"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The router is passed as the answering address, so a URL that names another host, or a
        // name to resolve, is refused.
        const auto url = SsdpDescriptionUrl(c.answer, router);
        if (c.url)
            EXPECT_EQ(url, std::optional<std::string>(c.url));
        else
            EXPECT_EQ(url, std::nullopt);
    }
}

}  // namespace
