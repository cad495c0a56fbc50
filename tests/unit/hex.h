/*
 * Turns hex text into bytes and copies other byte containers into vectors, so that tests can
 * compare the two directly.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Bytes written as "01 0A F0 02" in tests.
inline std::vector<std::uint8_t> hex(std::string_view text)
{
    std::vector<std::uint8_t> bytes;
    // The first digit of a pair that waits for its second, or -1 when none does.
    int high = -1;
    for (const char c : text) {
        int nibble = -1;
        if (c >= '0' && c <= '9') nibble = c - '0';
        else if (c >= 'A' && c <= 'F') nibble = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') nibble = c - 'a' + 10;
        // Whatever is no hex digit is skipped, even between the two digits of a byte. A last digit
        // without a partner is dropped: "01 0" gives only 01.
        if (nibble < 0)
            continue;
        if (high < 0) {
            high = nibble;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + nibble));
            high = -1;
        }
    }
    return bytes;
}

template <typename Bytes>
std::vector<std::uint8_t> toVector(const Bytes& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
