#pragma once

#include "ipv4.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// A device's settings, each under its JSON key; an absent value is one not
// (yet) known or not given. The texts are the device's bytes: UTF-8, or the
// bytes of another encoding that the device holds (shown through shownText).
struct Settings {
    std::optional<Ipv4> ip{};
    std::optional<Ipv4> mask{};
    std::optional<Ipv4> gateway{};
    std::optional<Ipv4> dns{};
    std::optional<std::string> serverAddr{};
    std::optional<std::uint16_t> serverPort{};
    std::optional<std::string> deviceId{};
    std::optional<std::uint32_t> card{};  // the management card number
    std::optional<bool> dhcp{};

    bool empty() const { return *this == Settings{}; }
    bool operator==(const Settings&) const = default;
};

// A text of the settings as shown: UTF-8, U+FFFD where the bytes are not;
// nothing for an absent text.
std::optional<std::string> shownText(const std::optional<std::string>& bytes);

// The bytes where they are not valid UTF-8, nothing otherwise: what a write
// of the text still as shown keeps.
std::optional<std::string> heldBytes(const std::optional<std::string>& bytes);

} // namespace korvane
