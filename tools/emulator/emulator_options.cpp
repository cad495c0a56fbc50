#include "emulator_options.h"

#include "address_range.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_set>

namespace korvane::emulator {

namespace {

struct Failure {
    std::string message;
};

template <typename T>
std::optional<T> parseNumber(std::string_view text)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::chrono::milliseconds parseMilliseconds(std::string_view option, std::string_view text)
{
    const auto value = parseNumber<long long>(text);
    if (!value || *value < 0 || *value > 600000)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not a number of milliseconds from 0 to 600000"};
    return std::chrono::milliseconds(*value);
}

double parseProbability(std::string_view option, std::string_view text)
{
    const auto value = parseNumber<double>(text);
    if (!value || !std::isfinite(*value) || *value < 0.0 || *value > 1.0)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not a probability from 0 to 1"};
    return *value;
}

std::uint16_t parseOffset(std::string_view option, std::string_view text)
{
    const auto value = parseNumber<unsigned>(text);
    if (!value || *value > 65535)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not a block offset from 0 to 65535"};
    return static_cast<std::uint16_t>(*value);
}

std::uint32_t parseAddress(std::string_view option, std::string_view text)
{
    const auto address = parseIpv4(text);
    if (!address)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not an IPv4 address"};
    return *address;
}

// A per-device setting, kept until every --device is known.
struct DeviceSetting {
    std::string option;
    std::optional<std::uint32_t> address;  // every device when absent
    std::function<void(DeviceOptions&)> apply;
};

} // namespace

ParsedOptions parseEmulatorOptions(const std::vector<std::string>& arguments)
{
    EmulatorOptions options;
    ReplyTiming timing;
    std::vector<DeviceSetting> settings;

    try {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            std::string name = arguments[i];
            std::optional<std::string> inlineValue;
            if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
                inlineValue = name.substr(equals + 1);
                name.resize(equals);
            }
            const auto value = [&]() -> std::string {
                if (inlineValue)
                    return *inlineValue;
                if (i + 1 >= arguments.size())
                    throw Failure{name + " needs a value"};
                return arguments[++i];
            };
            const auto noValue = [&] {
                if (inlineValue)
                    throw Failure{name + " takes no value"};
            };

            if (name == "--help" || name == "-h") {
                return HelpRequested{};
            } else if (name == "--device") {
                const auto parsed = parseDeviceInterface(value());
                if (const auto* reason = std::get_if<std::string>(&parsed))
                    throw Failure{"--device: " + *reason};
                const auto& interface = std::get<Ipv4Interface>(parsed);
                const bool duplicate = std::any_of(options.devices.begin(), options.devices.end(), [&](const DeviceOptions& d) {
                    return d.interface.address == interface.address;
                });
                if (duplicate)
                    throw Failure{"--device: " + formatIpv4(interface.address) + " is given twice"};
                DeviceOptions device;
                device.interface = interface;
                options.devices.push_back(device);
            } else if (name == "--devices") {
                auto range = parseDeviceRange(value());
                if (const auto* reason = std::get_if<std::string>(&range))
                    throw Failure{"--devices: " + *reason};
                std::unordered_set<std::uint32_t> known;
                for (const auto& device : options.devices)
                    known.insert(device.interface.address);
                for (const auto& interface : std::get<std::vector<Ipv4Interface>>(range)) {
                    if (!known.insert(interface.address).second)
                        throw Failure{"--devices: " + formatIpv4(interface.address) + " is given twice"};
                    DeviceOptions device;
                    device.interface = interface;
                    options.devices.push_back(device);
                }
            } else if (name == "--bulk" || name == "--burst") {
                noValue();
                options.bulk = true;
                if (name == "--burst")
                    options.burst = true;
            } else if (name == "--delay" || name == "--jitter") {
                // MS for every device, or ADDRESS:MS for one.
                const std::string text = value();
                const auto colon = text.find(':');
                const auto ms = parseMilliseconds(name, colon == std::string::npos ? text : text.substr(colon + 1));
                const bool delay = name == "--delay";
                if (colon == std::string::npos) {
                    (delay ? timing.delay : timing.jitter) = ms;
                } else {
                    settings.push_back({name, parseAddress(name, std::string_view(text).substr(0, colon)), [ms, delay](DeviceOptions& d) {
                                            (delay ? d.behaviour.timing.delay : d.behaviour.timing.jitter) = ms;
                                        }});
                }
            } else if (name == "--hold") {
                timing.hold = parseMilliseconds(name, value());
            } else if (name == "--loss") {
                timing.loss = parseProbability(name, value());
            } else if (name == "--reorder") {
                timing.reorder = parseProbability(name, value());
            } else if (name == "--seed") {
                const std::string text = value();
                const auto seed = parseNumber<std::uint64_t>(text);
                if (!seed)
                    throw Failure{"--seed: '" + text + "' is not a whole number"};
                options.seed = *seed;
            } else if (name == "--dump") {
                options.dumpFile = value();
                if (options.dumpFile->empty())
                    throw Failure{"--dump needs a file name"};
            } else if (name == "--allow-host-namespace") {
                noValue();
                options.allowHostNamespace = true;
            } else if (name == "--memory") {
                const std::string text = value();
                const auto equals = text.find('=');
                if (equals == std::string::npos || equals + 1 == text.size())
                    throw Failure{"--memory: expected ADDRESS=FILE, got '" + text + "'"};
                const std::string file = text.substr(equals + 1);
                settings.push_back({name, parseAddress(name, std::string_view(text).substr(0, equals)),
                                    [file](DeviceOptions& d) { d.memoryFile = file; }});
            } else if (name == "--malformed") {
                const std::string text = value();
                const auto equals = text.find('=');
                const std::string kindName = equals == std::string::npos ? "header" : text.substr(equals + 1);
                const auto kind = malformationFromName(kindName);
                if (!kind || *kind == Malformation::None)
                    throw Failure{"--malformed: unknown kind '" + kindName + "' (short, header, empty, garbage or request)"};
                settings.push_back({name, parseAddress(name, std::string_view(text).substr(0, equals)),
                                    [kind = *kind](DeviceOptions& d) { d.behaviour.malformation = kind; }});
            } else if (name == "--silent") {
                settings.push_back({name, parseAddress(name, value()), [](DeviceOptions& d) { d.behaviour.silent = true; }});
            } else if (name == "--lose-block" || name == "--hold-block") {
                // OFFSET for every device, or ADDRESS:OFFSET for one.
                const std::string text = value();
                const auto colon = text.find(':');
                std::optional<std::uint32_t> address;
                if (colon != std::string::npos)
                    address = parseAddress(name, std::string_view(text).substr(0, colon));
                const auto offset = parseOffset(name, colon == std::string::npos ? text : text.substr(colon + 1));
                const bool lose = name == "--lose-block";
                settings.push_back({name, address, [offset, lose](DeviceOptions& d) {
                                        (lose ? d.behaviour.lostBlocks : d.behaviour.heldBlocks).insert(offset);
                                    }});
            } else {
                throw Failure{"unknown option '" + arguments[i] + "' (see --help)"};
            }
        }

        if (options.devices.empty())
            throw Failure{"no device given: name at least one with --device ADDRESS[/PREFIX] or --devices FIRST-LAST[/PREFIX]"};

        for (auto& device : options.devices)
            device.behaviour.timing = timing;
        for (const auto& setting : settings) {
            bool matched = false;
            for (auto& device : options.devices) {
                if (!setting.address || *setting.address == device.interface.address) {
                    setting.apply(device);
                    matched = true;
                }
            }
            if (!matched)
                throw Failure{setting.option + ": " + formatIpv4(*setting.address) + " is not one of the --device addresses"};
        }
    } catch (const Failure& failure) {
        return OptionError{failure.message};
    }
    return options;
}

std::string emulatorUsage()
{
    return R"(Usage: korvane-device-emulator --device ADDRESS[/PREFIX] [--device ...] [options]

Emulates Korvane field devices on UDP port 8888, one per --device address.
Each device answers read requests (unicast, or broadcast to its network's
broadcast address) with block replies sent from its own address to port 8888
of the asker, applies write requests to its own 768-byte parameter memory,
and records every command it receives. The emulator binds only to the
device addresses and their networks' broadcast addresses, never to a
wildcard address.

Devices:
  --device ADDRESS[/PREFIX]   a device at ADDRESS (prefix 8 to 30, default 24);
                              the address must be on an interface here
  --devices FIRST-LAST[/PREFIX]
                              a device at every address from FIRST to LAST
                              (network and broadcast addresses left out)
  --memory ADDRESS=FILE       start that device from a memory image: 768 raw
                              bytes or 1536 hex digits (the dump's "memory")
  --silent ADDRESS            that device starts off the network
  --malformed ADDRESS[=KIND]  that device answers reads with a bad datagram:
                              short, header (default), empty, garbage, request

The network (each device draws its own chances; a setting for one device
wins over the setting for all):
  --delay [ADDRESS:]MS        delay every reply (of that device) by MS ms
  --jitter [ADDRESS:]MS       add a random 0..MS ms to each reply (of that device)
  --loss P                    lose each reply with probability P (0 to 1)
  --reorder P                 hold back each reply with probability P ...
  --hold MS                   ... by MS milliseconds (default 150)
  --lose-block [ADDRESS:]OFFSET  never answer reads of that block
  --hold-block [ADDRESS:]OFFSET  always hold back replies to that block
  --seed N                    seed of the random chances (default 1)

Many devices (hundreds or thousands):
  --bulk                      serve every device through one socket bound to
                              the wildcard address (needs a network namespace
                              of its own); replies due together leave in one
                              system call, delayed ones wait behind one timer
  --burst                     --bulk, and every device answers a broadcast
                              read at once, all together (after --delay,
                              without jitter or hold-back)

Inspection:
  --dump FILE                 write the state of every device as JSON to FILE
                              on SIGUSR1 and on exit (SIGINT, SIGTERM, "quit")
  Commands on standard input, one per line, each answered by one line:
    dump                      the state of every device as one line of JSON
    silence ADDRESS|all       take devices off the network
    answer ADDRESS|all        bring them back
    quit                      stop

  --allow-host-namespace      run in the machine's own network namespace with
                              addresses that are not loopback addresses
  --help                      this text
)";
}

std::string namespaceHowTo()
{
    return R"(Run the emulator and the program in network namespaces of their own, so
that nothing reaches a real network:
  ip netns add kv-prog
  ip netns add kv-dev
  ip -n kv-prog link add kvp0 type veth peer name kvd0 netns kv-dev
  ip -n kv-prog addr add 198.18.1.1/24 dev kvp0
  ip -n kv-dev addr add 198.18.1.10/24 dev kvd0
  ip -n kv-dev addr add 198.18.1.11/24 dev kvd0
  ip -n kv-prog link set kvp0 up
  ip -n kv-dev link set kvd0 up
  ip netns exec kv-dev korvane-device-emulator --device 198.18.1.10/24 --device 198.18.1.11/24 &
  ip netns exec kv-prog korvane-setup
Afterwards: ip netns del kv-prog; ip netns del kv-dev
)";
}

} // namespace korvane::emulator
