/*
 * Builds the dated device ID, and offers it only when the current ID lacks the ZQ start.
 */
#include "defaults.h"

#include "form/text_util.h"

#include <cstdio>

namespace korvane {

std::string datedDeviceId(LocalDate date)
{
    char buffer[48];
    // Month and day are padded to two digits, so March 7 ends in 0307.
    std::snprintf(buffer, sizeof buffer, "ZQ%d%02d%02d", date.year, date.month, date.day);
    return buffer;
}

std::optional<std::string> defaultDeviceId(std::string_view current, LocalDate today)
{
    if (startsWithLetters(current, 'Z', 'Q'))
        return std::nullopt;
    return datedDeviceId(today);
}

} // namespace korvane
