#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One character of a UTF-8 text: its code point and its length in bytes. A byte that starts no valid
// sequence (a stray continuation, an overlong form, a surrogate, a cut sequence) is one character of
// its own that is not Valid.
struct Utf8Character
{
    char32_t CodePoint = 0;
    size_t Length = 1;
    bool Valid = true;
};

// The character of text that begins at byte at (at < text.size()).
Utf8Character Utf8CharacterAt(std::string_view text, size_t at);

// A text as a terminal may show it: control characters (C0 and DEL as \x1b, C1 as \u009b) and bytes
// that are no UTF-8 (as \xff) are written out as escapes, so that no text from a clock or a workbook can
// move the cursor, recolour, retitle or clear the terminal; every other character, Chinese ones
// included, stays as it is.
std::string TerminalText(std::string_view utf8);
