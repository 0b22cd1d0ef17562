#pragma once

#include <string>
#include <string_view>

// Converts between encodings with iconv. Bytes that are not valid in the source encoding become
// U+FFFD when the target is UTF-8; characters the target cannot hold become the target's '?'.
// Nothing is dropped silently and no input makes the conversion fail.
std::string ConvertText(std::string_view input, const char *fromEncoding, const char *toEncoding);

// Whether iconv converts between UTF-8 and this encoding both ways. Names with iconv's "//" options
// are not encodings: //TRANSLIT and //IGNORE would hide characters that cannot be sent.
bool IsUsableEncoding(const std::string &encoding);

// The clocks' encoding is the site's setting ClockEncoding (GBK by default), a name that iconv knows.

// Text read from a clock as UTF-8.
std::string ClockTextToUtf8(std::string_view clockBytes, const std::string &clockEncoding);

// UTF-8 text in the clocks' encoding, for values sent to them.
std::string Utf8ToClockText(std::string_view utf8, const std::string &clockEncoding);

// The text as the toolkit reads UTF-8: a byte order mark at its start is dropped, and each byte that does
// not begin a well-formed character (a stray or missing continuation byte, an overlong form, a
// surrogate, a code point past U+10FFFF) becomes U+FFFD; every well-formed character stays as it is.
std::string WellFormedUtf8(std::string_view text);

// The characters of a UTF-8 text that the clocks' encoding cannot hold, each once, in the order in which
// they first appear (bytes that are not UTF-8 at all show as U+FFFD); empty when the text can be sent.
std::string CharactersNotInClockEncoding(std::string_view utf8, const std::string &clockEncoding);
