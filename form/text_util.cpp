/*
 * Counts characters and compares leading letters in UTF-8 text without decoding it.
 */
#include "text_util.h"

namespace korvane {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
    // Bytes of the form 10xxxxxx continue a character, so only the others count: "端口" is 6 bytes
    // but 2 characters.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
            ++count;
    return count;
}

bool startsWithLetters(std::string_view text, char first, char second)
{
    return text.size() >= 2 && lower(text[0]) == lower(first) && lower(text[1]) == lower(second);
}

} // namespace korvane
