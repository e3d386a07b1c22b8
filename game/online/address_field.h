#pragma once
// The address a player types on the JOIN screen: digits, letters, dots,
// hyphens and a colon, Backspace, and text pasted from the clipboard. The
// text is checked as the command line checks --join.
#include <optional>
#include <string>
#include <string_view>

#include "common/input/win_types.h"
#include "game/net/net_address.h"

class AddressField {
public:
    // A key pressed while the field is chosen, with the modifiers then held.
    // Ctrl+V pastes from the clipboard through paste. True when the key was
    // the field's (a character, Backspace or a paste), false for any other.
    bool Key(WPARAM key, bool shift, bool control, std::string (*paste)());
    // Adds the characters of text the field takes, up to its length limit;
    // stops at the first line break, so a pasted paragraph brings one line.
    void Paste(std::string_view text);

    const std::string& Text() const { return text_; }
    // The address typed; nullopt and Problem() says why when it is none.
    std::optional<NetAddress> Check();
    // Why the last Check failed, in capitals for the screen; cleared by typing.
    const std::string& Problem() const { return problem_; }

private:
    void Add(char c);

    std::string text_;
    std::string problem_;
};

// The character a key types into the field, 0 for none.
char AddressCharacter(WPARAM key, bool shift);
