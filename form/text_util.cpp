#include "text_util.h"

namespace korvane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isContinuation(unsigned char c) { return (c & 0xC0u) == 0x80u; }

// The code point of the well-formed sequence text[at, at + size), or none.
char32_t codePoint(std::string_view sequence)
{
    const auto lead = static_cast<unsigned char>(sequence[0]);
    if (sequence.size() == 1)
        return lead < 0x80 ? lead : 0xFFFFFFFFu;
    const std::size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (size != sequence.size())
        return 0xFFFFFFFFu;
    char32_t value = lead & (0x7Fu >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if (!isContinuation(static_cast<unsigned char>(sequence[i])))
            return 0xFFFFFFFFu;
        value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3Fu);
    }
    return value;
}

// Size of the UTF-8 sequence that starts the text.
std::size_t firstSequenceSize(std::string_view text)
{
    std::size_t size = 1;
    while (size < text.size() && size < 4 && isContinuation(static_cast<unsigned char>(text[size])))
        ++size;
    return size;
}

// Size of the UTF-8 sequence that ends the text.
std::size_t lastSequenceSize(std::string_view text)
{
    std::size_t size = 1;
    while (size < text.size() && size < 4 && isContinuation(static_cast<unsigned char>(text[text.size() - size])))
        ++size;
    return size;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trimWhiteSpace(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t size = firstSequenceSize(text);
        if (!isWhiteSpace(codePoint(text.substr(0, size))))
            break;
        text.remove_prefix(size);
    }
    while (!text.empty()) {
        const std::size_t size = lastSequenceSize(text);
        if (!isWhiteSpace(codePoint(text.substr(text.size() - size))))
            break;
        text.remove_suffix(size);
    }
    return text;
}

std::size_t utf8Length(std::string_view text)
{
    std::size_t count = 0;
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
