#pragma once

#include <cstddef>
#include <string_view>

namespace korvane {

// The text without leading and trailing white space (blank, tab, line breaks).
std::string_view trimBlanks(std::string_view text);

// The UTF-8 text without leading and trailing Unicode white space: besides
// the ASCII blanks, the no-break spaces, the typographic spaces of U+2000 to
// U+200A, the line and paragraph separators and the ideographic space U+3000
// that Chinese input methods type.
std::string_view trimWhiteSpace(std::string_view text);

// Number of characters in UTF-8 text (continuation bytes not counted).
std::size_t utf8Length(std::string_view text);

// Whether the text begins with the two given ASCII letters, in either case.
bool startsWithLetters(std::string_view text, char first, char second);

} // namespace korvane
