#pragma once
// The desktop's clipboard, for the addresses players pass to each other.
// Needs the window's video system; without it nothing is copied or pasted.
#include <string>

// The clipboard's text; empty when it holds none or cannot be read.
std::string ClipboardText();
// Puts text on the clipboard; false, with SDL's reason on stderr, on failure.
bool CopyToClipboard(const std::string& text);
