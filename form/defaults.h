#pragma once

#include "form/fields.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// Network defaults that the "默认值" button puts into the form.
inline constexpr std::string_view kDefaultDns = "192.168.36.1";
inline constexpr std::string_view kDefaultIpAddr = "192.168.36.105";
inline constexpr std::string_view kDefaultGateway = "192.168.36.1";
inline constexpr std::string_view kDefaultMask = "255.255.255.0";
inline constexpr std::string_view kDefaultServerAddr = "192.168.35.58";
inline constexpr std::string_view kDefaultServerPort = "80";

// What the button puts into each field it sets, in the order it sets them;
// the device ID it dates apart (defaultDeviceId).
struct DefaultText {
    Field field;
    std::string_view text;
};
inline constexpr DefaultText kDefaultTexts[] = {
    {Field::Dns, kDefaultDns},         {Field::Ip, kDefaultIpAddr},
    {Field::Gateway, kDefaultGateway}, {Field::Mask, kDefaultMask},
    {Field::ServerAddr, kDefaultServerAddr}, {Field::ServerPort, kDefaultServerPort},
};

struct LocalDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31
};

// "ZQ" followed by the date as YYYYMMDD.
std::string datedDeviceId(LocalDate date);

// The new device ID when the current one does not begin with "ZQ" (either
// case), or nothing when it stays: a dated ID is never re-dated.
std::optional<std::string> defaultDeviceId(std::string_view current, LocalDate today);

} // namespace korvane
