#pragma once

#include <string>
#include <string_view>

// UTF-8 as UTF-16, characters outside the BMP as surrogate pairs. Every byte sequence that is not
// well-formed UTF-8 (stray continuation bytes, truncated or overlong forms, encoded surrogates, values
// above U+10FFFF) becomes one U+FFFD per maximal ill-formed part, so no input is dropped or refused.
std::u16string Utf8ToUtf16(std::string_view utf8);

// UTF-16 as UTF-8; a surrogate without its partner becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// True when every unit is at most 0xFF, so the text can be stored one byte a character (Latin-1).
bool FitsOneByte(const std::u16string &text);

// The text with every letter in lower case, for comparing names without regard to case.
std::u16string FoldCase(const std::u16string &text);
