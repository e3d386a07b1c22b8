#include "game/online/address_field.h"

#include "common/input/virtual_keys.h"
#include "game/online/recent_addresses.h"

namespace {

constexpr WPARAM VK_OEM_1 = 0xBA;  // ';' and ':' on a US keyboard
constexpr WPARAM VK_OEM_MINUS = 0xBD;
constexpr WPARAM VK_OEM_PERIOD = 0xBE;

bool Takes(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
}

std::string Capitals(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

}  // namespace

char AddressCharacter(WPARAM key, bool shift)
{
    if (key >= '0' && key <= '9' && !shift)
        return static_cast<char>(key);
    if (key >= VK_NUMPAD0 && key < VK_NUMPAD0 + 10)
        return static_cast<char>('0' + (key - VK_NUMPAD0));
    if (key >= 'A' && key <= 'Z')
        return static_cast<char>(key - 'A' + 'a');
    switch (key) {
    case VK_DECIMAL:
        return '.';
    case VK_OEM_MINUS:
        return shift ? 0 : '-';
    // Neither ';' nor '>' can be part of an address, so both keys give the
    // colon: it sits on one or the other in most layouts.
    case VK_OEM_1:
        return ':';
    case VK_OEM_PERIOD:
        return shift ? ':' : '.';
    default:
        return 0;
    }
}

bool AddressField::Key(WPARAM key, bool shift, bool control, std::string (*paste)())
{
    if (control) {
        if (key != 'V')
            return false;
        Paste(paste ? paste() : std::string());
        return true;
    }
    if (key == VK_BACK) {
        if (!text_.empty())
            text_.pop_back();
        problem_.clear();
        return true;
    }
    const char c = AddressCharacter(key, shift);
    if (c == 0)
        return false;
    Add(c);
    return true;
}

void AddressField::Paste(std::string_view text)
{
    const std::size_t before = text_.size();
    for (char c : text) {
        // Blank lines before the address are skipped; the lines after it are not its.
        if (c == '\n' || c == '\r') {
            if (text_.size() != before)
                break;
            continue;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        // Spaces around a copied address are common; anything else foreign is dropped.
        if (Takes(c))
            Add(c);
    }
}

void AddressField::Add(char c)
{
    problem_.clear();
    if (text_.size() < ADDRESS_LENGTH_LIMIT)
        text_ += c;
}

std::optional<NetAddress> AddressField::Check()
{
    std::string why;
    std::optional<NetAddress> address = ParseNetAddress(text_, &why);
    if (!address) {
        problem_ = Capitals(why);
        return std::nullopt;
    }
    if (address->host.find(':') != std::string::npos) {
        problem_ = "ONE COLON, BEFORE THE PORT";
        return std::nullopt;
    }
    problem_.clear();
    return address;
}
