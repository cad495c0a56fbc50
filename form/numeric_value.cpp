/*
 * Reads a number leniently from the start of a text and, separately, reduces a double to an
 * unsigned integer of fixed width. Neither step reports an error: unreadable text and non-finite
 * values become 0, and a value too large for the width wraps.
 */
#include "numeric_value.h"

#include "protocol/hex.h"

#include <cmath>

namespace korvane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

double NumericValue(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;

    // The prefix is looked for before any sign, so "&h1F" gives 31 but "-&h1F" gives 0.
    if (text.size() - at >= 2 && text[at] == '&' && (text[at + 1] == 'h' || text[at + 1] == 'H')) {
        double value = 0;
        for (at += 2; at < text.size(); ++at) {
            const auto digit = hexDigitValue(text[at]);
            if (!digit)
                break;
            value = value * 16 + *digit;
        }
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
    // fmod keeps the value modulo 2^64, so that each cast below gets a number its target type can
    // hold; an out-of-range cast from double is undefined.
    const double whole = std::fmod(std::trunc(value), kTwo64);  // in (-2^64, 2^64)
    if (whole >= kTwo63)
        return static_cast<std::uint64_t>(whole);
    // Negative values go through the signed type, which wraps as wanted: -1 becomes all one bits,
    // so its low 16 bits are 65535.
    if (whole >= -kTwo63)
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
    return static_cast<std::uint64_t>(whole + kTwo64);
}

} // namespace korvane
