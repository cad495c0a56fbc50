#pragma once

#include "protocol/utf8_text.h"

#include <cstddef>
#include <string_view>

namespace korvane {

// Number of characters in UTF-8 text (continuation bytes not counted).
std::size_t utf8Length(std::string_view text);

// Whether the text begins with the two given ASCII letters, in either case.
bool startsWithLetters(std::string_view text, char first, char second);

} // namespace korvane
