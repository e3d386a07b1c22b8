/*
 * Drives AddressField with key presses and pastes, and checks the text it holds, which keys it
 * reports as taken, and what Check returns and Problem says. Clipboard hands the field the
 * file-level clipboard string, so a test sets that string before pressing Ctrl+V. Each table test
 * builds a fresh field for every case under SCOPED_TRACE, so a failure names its case.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/input/virtual_keys.h"
#include "game/online/address_field.h"
#include "game/online/recent_addresses.h"

namespace {

// Virtual-key codes of the OEM punctuation keys. The cases below expect VK_OEM_1 with Shift and
// VK_OEM_PERIOD with Shift to type a colon, VK_OEM_PERIOD alone a dot, and VK_OEM_MINUS a hyphen.
constexpr WPARAM VK_OEM_1 = 0xBA;
constexpr WPARAM VK_OEM_MINUS = 0xBD;
constexpr WPARAM VK_OEM_PERIOD = 0xBE;

// Read through Clipboard at each Ctrl+V press; the paste test sets it before every case.
std::string clipboard;
std::string Clipboard()
{
    return clipboard;
}

// One key with its modifiers; the defaults are unmodified, so {'1'} is a plain 1 and {VK_OEM_1,
// true} is Shift plus that key.
struct Press {
    WPARAM key;
    bool shift = false;
    bool control = false;
};

TEST(AddressField, KeysTypeAnAddress)
{
    struct Case {
        const char* what;
        std::vector<Press> keys;
        std::string typed;
    };
    // Letter keys arrive as upper-case codes and must appear in lower case. In the Backspace case,
    // three presses on "12" leave the text empty and the third takes nothing.
    const Case cases[] = {
        {"digits, dots and a colon (Shift+; on a US keyboard)",
         {{'1'}, {VK_OEM_PERIOD}, {'2'}, {VK_OEM_1, true}, {'8'}, {'0'}},
         "1.2:80"},
        {"the colon as Shift+. where the layout puts it there", {{'A'}, {VK_OEM_PERIOD, true}, {'9'}}, "a:9"},
        {"letters in lower case, and a hyphen", {{'H'}, {'O'}, {VK_OEM_MINUS}, {'S'}, {'T'}}, "ho-st"},
        {"the number pad", {{VK_NUMPAD0 + 7}, {VK_DECIMAL}, {VK_NUMPAD0}}, "7.0"},
        {"Backspace takes the last character, and nothing on empty",
         {{'1'}, {'2'}, {VK_BACK}, {VK_BACK}, {VK_BACK}, {'3'}},
         "3"},
        {"shifted digits and other keys type nothing", {{'1', true}, {VK_SPACE}, {0xBF}, {VK_F1}}, ""},
        {"Ctrl with a letter other than V types nothing", {{'A', false, true}, {'C', false, true}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh field per case, so no case sees the text of the one before.
        AddressField field;
        for (const Press& press : c.keys)
            field.Key(press.key, press.shift, press.control, Clipboard);
        EXPECT_EQ(field.Text(), c.typed);
    }
}

TEST(AddressField, KeyTellsWhichKeysItTook)
{
    AddressField field;
    // Key returns true for a key it took, typing or editing alike.
    EXPECT_TRUE(field.Key('7', false, false, Clipboard));
    EXPECT_TRUE(field.Key(VK_BACK, false, false, Clipboard));
    // The list's keys are left to the list.
    for (WPARAM key : {WPARAM(VK_UP), WPARAM(VK_DOWN), WPARAM(VK_RETURN), WPARAM(VK_ESCAPE)})
        EXPECT_FALSE(field.Key(key, false, false, Clipboard)) << key;
}

TEST(AddressField, PasteTakesOneLineOfAddressCharactersWithinTheLimit)
{
    struct Case {
        const char* what;
        std::string clipboard;
        std::string typed;
    };
    // Paste trims spaces and tabs, takes the first line with text, drops characters outside the
    // address set and stops at ADDRESS_LENGTH_LIMIT: 10000 nines become 64 of them.
    const Case cases[] = {
        {"an address", "192.168.1.20:27461", "192.168.1.20:27461"},
        {"spaces and capitals around it", "  Game.Example:4000 \t", "game.example:4000"},
        {"only the first line with text", "\r\n\n10.0.0.1\nrm -rf /\n", "10.0.0.1"},
        {"foreign characters dropped", "1\xc3\xa9.2;3/4", "1.234"},
        {"bounded", std::string(10000, '9'), std::string(ADDRESS_LENGTH_LIMIT, '9')},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard = c.clipboard;
        AddressField field;
        // Ctrl+V counts as taken even when the clipboard is empty.
        EXPECT_TRUE(field.Key('V', false, true, Clipboard));
        EXPECT_EQ(field.Text(), c.typed);
    }
    // Pasting onto typed text adds to it, still bounded.
    AddressField field;
    field.Key('1', false, false, Clipboard);
    clipboard = std::string(100, '2');
    field.Key('V', false, true, Clipboard);
    // The limit counts the whole text: one typed character leaves room for ADDRESS_LENGTH_LIMIT -
    // 1 pasted ones, so "1" followed by 63 twos.
    EXPECT_EQ(field.Text(), "1" + std::string(ADDRESS_LENGTH_LIMIT - 1, '2'));
}

TEST(AddressField, CheckAcceptsWhatTheCommandLineAcceptsAndSaysWhyNot)
{
    struct Case {
        std::string text;
        std::string host;  // empty: refused
        std::uint16_t port;
        std::string problem;
    };
    // A missing host, an empty port and a port outside 1 to 65535 each get their own message; a
    // text with no port takes DEFAULT_PORT.
    const Case cases[] = {
        {"127.0.0.1:4000", "127.0.0.1", 4000, ""},
        {"game.example", "game.example", DEFAULT_PORT, ""},
        {"", "", 0, "NEEDS AN ADDRESS"},
        {":4000", "", 0, "NEEDS AN ADDRESS"},
        {"10.0.0.1:", "", 0, "THE PORT MUST BE A NUMBER FROM 1 TO 65535"},
        {"10.0.0.1:70000", "", 0, "THE PORT MUST BE A NUMBER FROM 1 TO 65535"},
        {"10.0.0.1:0", "", 0, "THE PORT MUST BE A NUMBER FROM 1 TO 65535"},
        {"a:b:1", "", 0, "ONE COLON, BEFORE THE PORT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AddressField field;
        field.Paste(c.text);
        // Paste keeps these texts unchanged, colons included, so Check sees exactly the case's
        // text.
        ASSERT_EQ(field.Text(), c.text);
        const std::optional<NetAddress> address = field.Check();
        EXPECT_EQ(address.has_value(), !c.host.empty());
        if (address) {
            EXPECT_EQ(address->host, c.host);
            EXPECT_EQ(address->port, c.port);
        }
        // Problem is empty exactly when Check accepted the text.
        EXPECT_EQ(field.Problem(), c.problem);
    }
    // The reason stays until the text changes.
    AddressField field;
    field.Paste("10.0.0.1:");
    field.Check();
    EXPECT_FALSE(field.Problem().empty());
    field.Key('5', false, false, Clipboard);
    EXPECT_EQ(field.Problem(), "");
    EXPECT_TRUE(field.Check());
}

}  // namespace
