#include "numeric_value.h"

#include <cmath>

namespace korvane {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double NumericValue(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;

    if (text.size() - at >= 2 && text[at] == '&' && (text[at + 1] == 'h' || text[at + 1] == 'H')) {
        double value = 0;
        for (at += 2; at < text.size() && hexDigit(text[at]) >= 0; ++at)
            value = value * 16 + hexDigit(text[at]);
        return value;
    }

    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    double value = 0;
    for (; at < text.size() && isDigit(text[at]); ++at)
        value = value * 10 + (text[at] - '0');
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        for (++at; at < text.size() && isDigit(text[at]); ++at, scale /= 10)
            value += (text[at] - '0') * scale;
    }
    return negative ? -value : value;
}

std::uint64_t truncateToLow64(double value)
{
    if (!std::isfinite(value))
        return 0;
    constexpr double kTwo63 = 9223372036854775808.0;
    constexpr double kTwo64 = 2 * kTwo63;
    const double whole = std::fmod(std::trunc(value), kTwo64);  // in (-2^64, 2^64)
    if (whole >= kTwo63)
        return static_cast<std::uint64_t>(whole);
    if (whole >= -kTwo63)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return static_cast<std::uint64_t>(whole + kTwo64);
}

} // namespace korvane
