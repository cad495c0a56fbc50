#pragma once

#include "platform/device_reader.h"
#include "protocol/memory_map.h"

#include <chrono>

namespace korvane {

// One round for block 0 alone, asked once: the block that carries the MAC
// says who answers from an address without the time of a whole read.
inline DeviceReader::Options settingsBlockOnce(std::chrono::milliseconds wait)
{
    DeviceReader::Options options;
    options.offsets = {static_cast<quint16>(kSettingsOffset)};
    options.wait = wait;
    options.retryRounds = 0;
    return options;
}

} // namespace korvane
