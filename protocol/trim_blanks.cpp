/*
 * Narrows the view past ASCII white space, first at the front and then at the back, without
 * copying; text of nothing but blanks ends empty.
 */
#include "trim_blanks.h"

namespace korvane {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

} // namespace

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace korvane
