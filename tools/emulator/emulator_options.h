#pragma once

#include "emulated_device.h"
#include "ipv4_interface.h"
#include "reply_timing.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvane::emulator {

struct DeviceOptions {
    Ipv4Interface interface;
    std::optional<std::string> memoryFile;  // default contents when absent
    std::optional<std::array<std::uint8_t, 6>> mac;  // in place of the memory's
    DeviceBehaviour behaviour;
    // 0 for the first device at its address; 1, 2, ... for the others that
    // share it (--shared), each with its own MAC.
    std::size_t sharer = 0;

    bool operator==(const DeviceOptions&) const = default;
};

struct EmulatorOptions {
    std::vector<DeviceOptions> devices;  // in the order given
    std::uint64_t seed = 1;
    std::optional<std::string> dumpFile;
    bool allowHostNamespace = false;
    bool bulk = false;   // every device through one socket (BulkTransport)
    bool burst = false;  // broadcast replies all at once; implies bulk
    std::chrono::milliseconds bootTime{2000};  // off the network after a reboot command
    // Every device on a link of its own hanging from this interface.
    std::optional<std::string> ownLinkParent;
    // Addresses whose MAC every own-link device knows (no ARP for them).
    std::vector<std::pair<std::uint32_t, std::array<std::uint8_t, 6>>> neighbours;

    bool operator==(const EmulatorOptions&) const = default;
};

struct HelpRequested {};

struct OptionError {
    std::string message;
};

using ParsedOptions = std::variant<EmulatorOptions, HelpRequested, OptionError>;

// The command line without the program name. Per-device options name their
// device by address and may come before or after its --device.
ParsedOptions parseEmulatorOptions(const std::vector<std::string>& arguments);

std::string emulatorUsage();

// How to give the emulator and the program a network of their own.
std::string namespaceHowTo();

} // namespace korvane::emulator
