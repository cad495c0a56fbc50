#include "device_by_mac.h"

#include "cli/mac_text.h"

#include <algorithm>

namespace korvane {

const DeviceReading* readingWithMac(const QList<DeviceReading>& readings, std::string_view mac)
{
    const auto found = std::find_if(readings.begin(), readings.end(), [&](const DeviceReading& reading) {
        return (reading.record.mac && sameMac(reading.record.mac->toString(), mac))
            || std::any_of(reading.macs.begin(), reading.macs.end(),
                           [&](const std::string& heard) { return sameMac(heard, mac); });
    });
    return found != readings.end() ? &*found : nullptr;
}

std::vector<QString> macsHeard(const DeviceReading& reading)
{
    std::vector<std::string> macs = reading.macs;
    if (macs.empty() && reading.record.mac)
        macs.push_back(reading.record.mac->toString());
    std::vector<QString> heard;
    for (const std::string& mac : macs)
        heard.push_back(QString::fromStdString(normalizedMacText(mac).value_or(mac)));
    return heard;
}

} // namespace korvane
