#include "emulator_options.h"

#include "address_range.h"
#include "protocol/mac.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_set>
#include <utility>

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>

namespace korvane::emulator {

namespace {

// Carries a message from any depth of the option code to the single catch in parseEmulatorOptions.
// It does not derive from std::exception, so a handler for that type would not see it.
struct Failure {
    std::string message;
};

// Accepts the text only if all of it is one number that fits T. from_chars stops at the first
// character it can't use, so "12x" leaves end before the x and is refused. Leading spaces and a
// plus sign are refused too, and so is a minus sign when T is unsigned.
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
    // A signed type lets "-5" parse as a number, so the range check is what turns it down. Both
    // ends, 0 and 600000, are allowed.
    if (!value || *value < 0 || *value > 600000)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not a number of milliseconds from 0 to 600000"};
    return std::chrono::milliseconds(*value);
}

double parseProbability(std::string_view option, std::string_view text)
{
    const auto value = parseNumber<double>(text);
    // from_chars reads "nan" and "inf" as valid doubles. A NaN compares false with both bounds and
    // would slip through them, hence the isfinite test.
    if (!value || !std::isfinite(*value) || *value < 0.0 || *value > 1.0)
        throw Failure{std::string(option) + ": '" + std::string(text) + "' is not a probability from 0 to 1"};
    return *value;
}

std::uint16_t parseOffset(std::string_view option, std::string_view text)
{
    const auto value = parseNumber<unsigned>(text);
    // The value is read as a wider type and bounded here, so the cast below can't cut off bits:
    // 65535 passes and 65536 is an error.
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
    // Runs long after the option's text has been handled, once for each matching device, so
    // whatever it captures must be held by value.
    std::function<void(DeviceOptions&)> apply;
};

// What the options build up before the devices are all known.
struct Collected {
    EmulatorOptions options;
    // Starting point for the timing of every device. It is copied over the whole timing of each
    // device before the settings run, so a value meant for one device must go through settings or
    // it would be overwritten.
    ReplyTiming timing;
    std::vector<DeviceSetting> settings;
    std::vector<std::pair<std::uint32_t, std::size_t>> shared;  // address, devices more

    // Only queues the change. Whether the address belongs to a device is checked when the settings
    // are applied, after the sharing devices exist.
    void forDevice(std::string_view option, std::optional<std::uint32_t> address, std::function<void(DeviceOptions&)> apply)
    {
        settings.push_back({std::string(option), address, std::move(apply)});
    }
};

// VALUE for every device, or ADDRESS<separator>VALUE for one.
std::pair<std::optional<std::uint32_t>, std::string> splitAddress(std::string_view option, const std::string& text, char separator)
{
    // Cuts at the first separator. With ':' the text "A:50" gives address A and value "50", while
    // "50" alone gives no address. The value is returned unchecked, for the caller to parse.
    const auto at = text.find(separator);
    if (at == std::string::npos)
        return {std::nullopt, text};
    return {parseAddress(option, std::string_view(text).substr(0, at)), text.substr(at + 1)};
}

// One option: its names (the first is the one messages use), the name of its
// value (empty for a flag) and what each of its values does, in the order
// given. Options of the same name are handled together, so a new option is
// one more row here and a line in the usage text.
struct OptionSpec {
    QStringList names;
    QString valueName;
    std::function<void(std::string_view option, const std::string& value, Collected&)> apply;
};

const std::vector<OptionSpec>& optionTable()
{
    static const std::vector<OptionSpec> table{
        {{"device"}, "ADDRESS[/PREFIX]",
         [](std::string_view, const std::string& text, Collected& c) {
             const auto parsed = parseDeviceInterface(text);
             if (const auto* reason = std::get_if<std::string>(&parsed))
                 throw Failure{"--device: " + *reason};
             const auto& interface = std::get<Ipv4Interface>(parsed);
             auto& devices = c.options.devices;
             const bool duplicate = std::any_of(devices.begin(), devices.end(), [&](const DeviceOptions& d) {
                 return d.interface.address == interface.address;
             });
             if (duplicate)
                 throw Failure{"--device: " + formatIpv4(interface.address) + " is given twice"};
             DeviceOptions device;
             device.interface = interface;
             devices.push_back(device);
         }},
        {{"devices"}, "FIRST-LAST[/PREFIX]",
         [](std::string_view, const std::string& text, Collected& c) {
             auto range = parseDeviceRange(text);
             if (const auto* reason = std::get_if<std::string>(&range))
                 throw Failure{"--devices: " + *reason};
             auto& devices = c.options.devices;
             std::unordered_set<std::uint32_t> known;
             for (const auto& device : devices)
                 known.insert(device.interface.address);
             for (const auto& interface : std::get<std::vector<Ipv4Interface>>(range)) {
                 if (!known.insert(interface.address).second)
                     throw Failure{"--devices: " + formatIpv4(interface.address) + " is given twice"};
                 DeviceOptions device;
                 device.interface = interface;
                 devices.push_back(device);
             }
         }},
        {{"shared"}, "ADDRESS=N",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             const auto count = equals == std::string::npos ? std::nullopt : parseNumber<std::size_t>(text.substr(equals + 1));
             if (!count || *count < 1 || *count > 250)
                 throw Failure{"--shared: expected ADDRESS=N with N from 1 to 250 more devices, got '" + text + "'"};
             c.shared.emplace_back(parseAddress(option, std::string_view(text).substr(0, equals)), *count);
         }},
        {{"bulk"}, {}, [](std::string_view, const std::string&, Collected& c) { c.options.bulk = true; }},
        {{"burst"}, {},
         [](std::string_view, const std::string&, Collected& c) {
             c.options.bulk = true;
             c.options.burst = true;
         }},
        {{"memory"}, "ADDRESS=FILE",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             if (equals == std::string::npos || equals + 1 == text.size())
                 throw Failure{"--memory: expected ADDRESS=FILE, got '" + text + "'"};
             const std::string file = text.substr(equals + 1);
             c.forDevice(option, parseAddress(option, std::string_view(text).substr(0, equals)),
                         [file](DeviceOptions& d) { d.memoryFile = file; });
         }},
        {{"silent"}, "ADDRESS",
         [](std::string_view option, const std::string& text, Collected& c) {
             c.forDevice(option, parseAddress(option, text), [](DeviceOptions& d) { d.behaviour.silent = true; });
         }},
        {{"malformed"}, "ADDRESS[=KIND]",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             const std::string kindName = equals == std::string::npos ? "header" : text.substr(equals + 1);
             const auto kind = malformationFromName(kindName);
             if (!kind || *kind == Malformation::None)
                 throw Failure{"--malformed: unknown kind '" + kindName + "' (short, header, empty, garbage or request)"};
             c.forDevice(option, parseAddress(option, std::string_view(text).substr(0, equals)),
                         [kind = *kind](DeviceOptions& d) { d.behaviour.malformation = kind; });
         }},
        {{"delay"}, "[ADDRESS:]MS",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto ms = parseMilliseconds(option, value);
             if (!address)
                 c.timing.delay = ms;
             else
                 c.forDevice(option, address, [ms](DeviceOptions& d) { d.behaviour.timing.delay = ms; });
         }},
        {{"jitter"}, "[ADDRESS:]MS",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto ms = parseMilliseconds(option, value);
             if (!address)
                 c.timing.jitter = ms;
             else
                 c.forDevice(option, address, [ms](DeviceOptions& d) { d.behaviour.timing.jitter = ms; });
         }},
        {{"hold"}, "MS",
         [](std::string_view option, const std::string& text, Collected& c) { c.timing.hold = parseMilliseconds(option, text); }},
        {{"loss"}, "P",
         [](std::string_view option, const std::string& text, Collected& c) { c.timing.loss = parseProbability(option, text); }},
        {{"reorder"}, "P",
         [](std::string_view option, const std::string& text, Collected& c) { c.timing.reorder = parseProbability(option, text); }},
        {{"lose-block"}, "[ADDRESS:]OFFSET",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto offset = parseOffset(option, value);
             c.forDevice(option, address, [offset](DeviceOptions& d) { d.behaviour.lostBlocks.insert(offset); });
         }},
        {{"hold-block"}, "[ADDRESS:]OFFSET",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto offset = parseOffset(option, value);
             c.forDevice(option, address, [offset](DeviceOptions& d) { d.behaviour.heldBlocks.insert(offset); });
         }},
        {{"write-loss"}, "[ADDRESS:]P",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const double loss = parseProbability(option, value);
             c.forDevice(option, address, [loss](DeviceOptions& d) { d.behaviour.writeLoss = loss; });
         }},
        {{"ignore-writes"}, "ADDRESS",
         [](std::string_view option, const std::string& text, Collected& c) {
             c.forDevice(option, parseAddress(option, text), [](DeviceOptions& d) { d.behaviour.ignoresWrites = true; });
         }},
        {{"silent-after"}, "[ADDRESS:]N",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto count = parseNumber<std::uint64_t>(value);
             if (!count)
                 throw Failure{std::string(option) + ": '" + value + "' is not a whole number of datagrams"};
             c.forDevice(option, address, [n = *count](DeviceOptions& d) { d.behaviour.silentAfter = n; });
         }},
        {{"boot-time"}, "[ADDRESS:]MS",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto ms = parseMilliseconds(option, value);
             if (!address)
                 c.options.bootTime = ms;
             else
                 c.forDevice(option, address, [ms](DeviceOptions& d) { d.behaviour.bootTime = ms; });
         }},
        {{"boot-jitter"}, "[ADDRESS:]MS",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto ms = parseMilliseconds(option, value);
             c.forDevice(option, address, [ms](DeviceOptions& d) { d.behaviour.bootJitter = ms; });
         }},
        {{"announce-on-boot"}, "ADDRESS|all",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto address = text == "all" ? std::nullopt : std::optional(parseAddress(option, text));
             c.forDevice(option, address, [](DeviceOptions& d) { d.behaviour.announcesOnBoot = true; });
         }},
        {{"plug-in-turn"}, "ADDRESS",
         [](std::string_view option, const std::string& text, Collected& c) {
             c.forDevice(option, parseAddress(option, text), [](DeviceOptions& d) { d.behaviour.pluggedInTurn = true; });
         }},
        {{"never-pause"}, "ADDRESS",
         [](std::string_view option, const std::string& text, Collected& c) {
             c.forDevice(option, parseAddress(option, text), [](DeviceOptions& d) { d.behaviour.neverPauses = true; });
         }},
        {{"reply-route"}, "ADDRESS=ROUTE",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             const auto route = equals == std::string::npos ? std::nullopt : replyRouteFromName(std::string_view(text).substr(equals + 1));
             if (!route)
                 throw Failure{"--reply-route: expected ADDRESS=ROUTE with ROUTE link, subnet or none, got '" + text + "'"};
             c.forDevice(option, parseAddress(option, std::string_view(text).substr(0, equals)),
                         [route = *route](DeviceOptions& d) { d.behaviour.replyRoute = route; });
         }},
        {{"own-link"}, "INTERFACE",
         [](std::string_view, const std::string& text, Collected& c) {
             // Link names are made from it and must fit IFNAMSIZ.
             if (text.empty() || text.size() > 15)
                 throw Failure{"--own-link needs the name of an interface (at most 15 characters)"};
             c.options.ownLinkParent = text;
         }},
        {{"neighbour"}, "ADDRESS=MAC",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             const auto mac = equals == std::string::npos ? std::nullopt : korvane::Mac::parse(std::string_view(text).substr(equals + 1));
             if (!mac)
                 throw Failure{"--neighbour: expected ADDRESS=MAC, got '" + text + "'"};
             c.options.neighbours.emplace_back(parseAddress(option, std::string_view(text).substr(0, equals)), mac->bytes);
         }},
        {{"stay-on-reboot"}, "ADDRESS",
         [](std::string_view option, const std::string& text, Collected& c) {
             c.forDevice(option, parseAddress(option, text), [](DeviceOptions& d) { d.behaviour.staysOnReboot = true; });
         }},
        {{"ignore-reboots"}, "[ADDRESS:]N",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto [address, value] = splitAddress(option, text, ':');
             const auto count = parseNumber<std::uint64_t>(value);
             if (!count)
                 throw Failure{std::string(option) + ": '" + value + "' is not a whole number of reboot commands"};
             c.forDevice(option, address, [n = *count](DeviceOptions& d) { d.behaviour.ignoredReboots = n; });
         }},
        {{"mac"}, "ADDRESS=MAC",
         [](std::string_view option, const std::string& text, Collected& c) {
             const auto equals = text.find('=');
             const auto mac = equals == std::string::npos ? std::nullopt : korvane::Mac::parse(std::string_view(text).substr(equals + 1));
             if (!mac)
                 throw Failure{"--mac: expected ADDRESS=MAC with MAC as six hexadecimal pairs (02:4B:00:00:00:01), got '" + text + "'"};
             c.forDevice(option, parseAddress(option, std::string_view(text).substr(0, equals)),
                         [mac = mac->bytes](DeviceOptions& d) { d.mac = mac; });
         }},
        {{"seed"}, "N",
         [](std::string_view, const std::string& text, Collected& c) {
             const auto seed = parseNumber<std::uint64_t>(text);
             if (!seed)
                 throw Failure{"--seed: '" + text + "' is not a whole number"};
             c.options.seed = *seed;
         }},
        {{"dump"}, "FILE",
         [](std::string_view, const std::string& text, Collected& c) {
             if (text.empty())
                 throw Failure{"--dump needs a file name"};
             c.options.dumpFile = text;
         }},
        {{"allow-host-namespace"}, {},
         [](std::string_view, const std::string&, Collected& c) { c.options.allowHostNamespace = true; }},
    };
    return table;
}

// Spells a name the way a user would type it: "h" becomes "-h" and "seed" becomes "--seed".
std::string dashed(const QString& name)
{
    return (name.size() == 1 ? "-" : "--") + name.toStdString();
}

} // namespace

ParsedOptions parseEmulatorOptions(const std::vector<std::string>& arguments)
{
    const std::vector<OptionSpec>& table = optionTable();
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{"h", "help"});
    parser.addOption(help);
    std::vector<QCommandLineOption> qtOptions;
    for (const OptionSpec& spec : table) {
        qtOptions.emplace_back(spec.names, QString(), spec.valueName);
        parser.addOption(qtOptions.back());
    }

    QStringList list{QStringLiteral("korvane-device-emulator")};
    for (const std::string& argument : arguments)
        list.append(QString::fromStdString(argument));
    const bool parsed = parser.parse(list);
    if (parser.isSet(help))
        return HelpRequested{};
    if (!parser.unknownOptionNames().isEmpty())
        return OptionError{"unknown option '" + dashed(parser.unknownOptionNames().first()) + "' (see --help)"};
    if (!parsed)
        return OptionError{parser.errorText().toStdString()};
    if (!parser.positionalArguments().isEmpty())
        return OptionError{"unexpected argument '" + parser.positionalArguments().first().toStdString() + "' (see --help)"};

    Collected collected;
    try {
        for (std::size_t i = 0; i < table.size(); ++i) {
            const QCommandLineOption& option = qtOptions[i];
            if (!parser.isSet(option))
                continue;
            const std::string name = dashed(table[i].names.first());
            if (table[i].valueName.isEmpty()) {
                table[i].apply(name, {}, collected);
                continue;
            }
            for (const QString& value : parser.values(option))
                table[i].apply(name, value.toStdString(), collected);
        }

        EmulatorOptions& options = collected.options;
        if (options.devices.empty())
            throw Failure{"no device given: name at least one with --device ADDRESS[/PREFIX] or --devices FIRST-LAST[/PREFIX]"};
        if (options.ownLinkParent && options.bulk)
            throw Failure{"--own-link gives each device sockets of its own: leave out --bulk and --burst"};
        if (!options.neighbours.empty() && !options.ownLinkParent)
            throw Failure{"--neighbour is for devices on links of their own (--own-link)"};

        if (options.bulk && std::any_of(collected.settings.begin(), collected.settings.end(),
                                        [](const DeviceSetting& s) { return s.option == "--plug-in-turn"; }))
            throw Failure{"--plug-in-turn needs a socket per address: leave out --bulk and --burst"};
        for (const auto& [address, count] : collected.shared) {
            auto first = std::find_if(options.devices.begin(), options.devices.end(),
                                      [address](const DeviceOptions& d) { return d.interface.address == address; });
            if (first == options.devices.end())
                throw Failure{"--shared: " + formatIpv4(address) + " is not one of the --device addresses"};
            if (options.bulk)
                throw Failure{"--shared needs a socket per address: leave out --bulk and --burst"};
            const std::size_t known = static_cast<std::size_t>(std::count_if(
                options.devices.begin(), options.devices.end(),
                [address](const DeviceOptions& d) { return d.interface.address == address; }));
            std::vector<DeviceOptions> more(count, *first);
            for (std::size_t k = 0; k < count; ++k)
                more[k].sharer = known + k;
            const auto after = first + static_cast<std::ptrdiff_t>(known);
            options.devices.insert(after, more.begin(), more.end());
        }

        for (auto& device : options.devices)
            device.behaviour.timing = collected.timing;
        // A setting for one device wins over the same setting for all.
        std::stable_partition(collected.settings.begin(), collected.settings.end(),
                              [](const DeviceSetting& setting) { return !setting.address; });
        for (const auto& setting : collected.settings) {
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
    return collected.options;
}

// Nothing ties this text to optionTable(): a new row, a changed default or a changed limit has to
// be written here by hand as well. The raw string is returned exactly as laid out, with its line
// breaks and column spacing.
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
  --shared ADDRESS=N          N more devices answer from ADDRESS (a --device),
                              each with its own MAC, as new devices out of the
                              box share one factory address; a datagram to
                              ADDRESS reaches every one of them, and options
                              naming ADDRESS apply to all of them
  --memory ADDRESS=FILE       start that device from a memory image: 768 raw
                              bytes or 1536 hex digits (the dump's "memory");
                              a device sharing the address takes the image
                              with the third byte of its MAC raised by one
                              for each device before it there
  --silent ADDRESS            that device starts off the network
  --silent-after [ADDRESS:]N  that device (every device) goes off the network
                              for good after hearing N datagrams of any kind
  --ignore-writes ADDRESS     that device answers reads but stores no write
  --malformed ADDRESS[=KIND]  that device answers reads with a bad datagram:
                              short, header (default), empty, garbage, request
  --mac ADDRESS=MAC           that device's MAC address (02:4B:00:00:00:01); a
                              device sharing the address (--shared) has the
                              third byte raised by one for each before it

Devices on links of their own (ARP decides who hears a unicast):
  --own-link INTERFACE        give every device a link of its own: a macvlan
                              interface on INTERFACE (the port of the switch
                              the program is on), named kv and the twelve
                              hex digits of the MAC it starts with, its
                              Ethernet address the device's MAC, its address
                              on it; devices with one MAC share one link.
                              Each link answers ARP for its own addresses only,
                              so of devices sharing an address a unicast
                              reaches the one the asker's neighbour entry
                              points at; a broadcast frame reaches every
                              device, whatever network it is for. Needs root
                              in a network namespace of the emulator's own;
                              the links go when the emulator stops. Not with
                              --bulk; keep devices of the other modes out of
                              the networks of own-link devices in one
                              namespace (they would hear each broadcast once
                              more per link), and own-link addresses off
                              INTERFACE itself
  --neighbour ADDRESS=MAC     every own-link device knows that MAC for
                              ADDRESS (the program's), so it never sends ARP
                              of its own accord: the asker's neighbour entry
                              changes only when it asks, or on the commands
                              announce and ask
  --reply-route ADDRESS=ROUTE where that device's replies can go: link (the
                              default: straight back to any asker), subnet
                              (only to askers inside its own network: one
                              outside hears it only through an address in
                              that network), none (no route back: only a
                              broadcast read is answered, to 255.255.255.255)
  --announce-on-boot ADDRESS|all
                              that device (every device) sends a gratuitous
                              ARP when it is back from a boot, so the asker's
                              entry of its address points at the unit that
                              booted last
  --plug-in-turn ADDRESS      the devices at ADDRESS (a --device and its
                              --shared ones) are plugged in one after
                              another, as a box of units is: the first
                              answers from the start, each next one is
                              plugged in when the one before it takes a
                              reboot command, and answers once it has booted
                              (--boot-time, --boot-jitter); until then it
                              hears nothing (on own links its link is down).
                              On own links such a unit knows no neighbour
                              (no --neighbour entry): it asks for the
                              address it answers by ARP, as a unit out of
                              its box does, and forgets what it learnt when
                              it reboots
  --never-pause ADDRESS       that device takes reboot commands without
                              falling silent; it moves after the boot time

Reboot: a reboot command takes the device off the network for the boot
time; then it answers from the IP address and mask in its memory (with DHCP
on, no DHCP server being emulated, from the address it had). In a network
namespace of its own the emulator adds a new address to the interface of the
old one (ip address add); a memory address no device could take leaves the
device off the network. With --bulk a reboot is only recorded.
  --boot-time [ADDRESS:]MS    off the network for MS ms (default 2000)
  --boot-jitter [ADDRESS:]MS  and a random 0..MS ms more, drawn per reboot
                              and device, so the units of a box come back
                              one by one
  --stay-on-reboot ADDRESS    that device comes back at its old address
  --ignore-reboots [ADDRESS:]N
                              that device (every device) answers right
                              through its first N reboot commands

The network (each device draws its own chances; a setting for one device
wins over the setting for all):
  --delay [ADDRESS:]MS        delay every reply (of that device) by MS ms
  --jitter [ADDRESS:]MS       add a random 0..MS ms to each reply (of that device)
  --loss P                    lose each reply with probability P (0 to 1)
  --reorder P                 hold back each reply with probability P ...
  --hold MS                   ... by MS milliseconds (default 150)
  --lose-block [ADDRESS:]OFFSET  never answer reads of that block
  --write-loss [ADDRESS:]P    lose each write datagram on its way to (that)
                              device with probability P (0 to 1)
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
    silence DEVICE            take devices off the network
    answer DEVICE             bring them back
    never-pause DEVICE        they take reboot commands without a pause
    pause DEVICE              they pause for the boot time again
    power-cycle DEVICE        they boot as after a reboot command (their
                              power cycled); the command is not recorded
    announce DEVICE           a gratuitous ARP from each (--own-link): the
                              asker's neighbour entry of its address now
                              points at it
    ask DEVICE ADDRESS        an ARP request for ADDRESS from each
                              (--own-link), as before a reply; the asker
                              learns its MAC for its address too
    mac DEVICE MAC            one device takes a new MAC (and its link)
    move DEVICE ADDRESS[/PREFIX]
                              one device answers at once from a new address,
                              which its memory now holds (--own-link)
    after DEVICE N COMMAND    once that one device has heard N more
                              datagrams, COMMAND runs (its answer goes to
                              standard error), as when a second unit
                              announces itself in the middle of a write
    quit                      stop
  DEVICE is an address, a MAC, or all; each command answers "ok N" (the
  number of devices) or "error: ..."

  --allow-host-namespace      run in the machine's own network namespace with
                              addresses that are not loopback addresses
  --help                      this text
)";
}

// The commands are listed in the order they must run: the namespaces before the veth pair that
// joins them, and the pair before its addresses. Each address passed to --device is first added to
// kvd0, so keep the two lists in step when changing the example. Deleting the namespaces removes
// the veth pair with them.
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
