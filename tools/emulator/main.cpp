/*
 * Runs the emulator from the command line. It parses the arguments, refuses what the network
 * namespace does not permit, builds a memory and a device for each device option, and hands the
 * devices to the server. Once the server has its sockets, requests from the control channel drive
 * it through the Qt event loop until a stop. Bad arguments, an unreadable memory file or a refused
 * namespace end with status 2, a failed start or last dump with 1.
 */
#include "control_channel.h"
#include "emulator_console.h"
#include "emulator_options.h"
#include "emulator_server.h"
#include "host_namespace.h"
#include "memory_image.h"
#include "protocol/memory_map.h"

#include "korvane_version.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace korvane::emulator;

namespace {

// Flushes after the line, since output to a pipe is buffered and a program waiting for "ready" or
// a reply would not see it yet.
void printLine(std::FILE* stream, const QString& line)
{
    std::fputs(line.toUtf8().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// False when the file cannot be opened or committed. QSaveFile collects the data in a temporary
// file that commit() puts in place of the old one, so a failed write leaves the previous dump as
// it was.
bool writeDump(const EmulatorServer& server, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(server.dump()).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace

int main(int argc, char* argv[])
{
    // Exists before the server and the control channel, whose events it dispatches, and is
    // destroyed after them.
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(korvane::kProgramVersion));

    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    const ParsedOptions parsed = parseEmulatorOptions(arguments);
    if (std::holds_alternative<HelpRequested>(parsed)) {
        std::fputs(emulatorUsage().c_str(), stdout);
        std::fputs("\n", stdout);
        std::fputs(namespaceHowTo().c_str(), stdout);
        return 0;
    }
    if (const auto* error = std::get_if<OptionError>(&parsed)) {
        std::fprintf(stderr, "korvane-device-emulator: %s\n", error->message.c_str());
        return 2;
    }
    const auto& options = std::get<EmulatorOptions>(parsed);

    // Emulated devices answer whoever asks; on the machine's own network that
    // could be someone else's program. Outside loopback, a namespace of its
    // own is the default.
    const bool onlyLoopback = std::all_of(options.devices.begin(), options.devices.end(),
                                          [](const DeviceOptions& d) { return isLoopback(d.interface.address); });
    // value_or(true) counts a namespace that cannot be told as the machine's own, so doubt ends in
    // refusal.
    if (!onlyLoopback && !options.allowHostNamespace && inHostNetworkNamespace().value_or(true)) {
        std::fprintf(stderr,
                     "korvane-device-emulator: refusing to emulate devices on the machine's own network "
                     "(or one that cannot be told apart from it); use loopback addresses, pass "
                     "--allow-host-namespace, or better:\n%s",
                     namespaceHowTo().c_str());
        return 2;
    }

    // One wildcard socket hears the whole network it is on: only in a
    // namespace of the emulator's own.
    if (options.bulk && !options.allowHostNamespace && inHostNetworkNamespace().value_or(true)) {
        // Refused even when all devices are on loopback, since the wildcard address takes in the
        // other interfaces too.
        std::fprintf(stderr,
                     "korvane-device-emulator: --bulk and --burst bind the wildcard address and need a "
                     "network namespace of their own (or --allow-host-namespace):\n%s",
                     namespaceHowTo().c_str());
        return 2;
    }

    // Links are made in the namespace the emulator runs in: never the machine's.
    if (options.ownLinkParent && inHostNetworkNamespace().value_or(true)) {
        // The condition leaves out --allow-host-namespace, so that option does not lift this
        // refusal.
        std::fprintf(stderr, "korvane-device-emulator: --own-link makes interfaces and needs a network namespace of its own:\n%s",
                     namespaceHowTo().c_str());
        return 2;
    }

    std::vector<EmulatedDevice> devices;
    for (std::size_t i = 0; i < options.devices.size(); ++i) {
        const auto& device = options.devices[i];
        // The derived memory is the base: a file replaces it whole, a given MAC overwrites just
        // its own bytes.
        korvane::ParameterMemory memory = defaultMemory(device.interface, i);
        if (device.memoryFile) {
            auto loaded = loadMemoryImage(*device.memoryFile);
            if (const auto* reason = std::get_if<std::string>(&loaded)) {
                std::fprintf(stderr, "korvane-device-emulator: --memory: %s\n", reason->c_str());
                return 2;
            }
            memory = std::get<korvane::ParameterMemory>(loaded);
            // Units that load the same file are told apart by the third byte of the MAC: 0x10
            // becomes 0x12 for sharer 2. The byte wraps past 0xFF without a carry into its
            // neighbour.
            memory.bytes()[korvane::kMacOffset + 2] += static_cast<std::uint8_t>(device.sharer);
        }
        if (device.mac) {
            // Overwrites the byte raised for a memory file above as well, so with both options
            // sharer is added once, not twice.
            std::copy(device.mac->begin(), device.mac->end(), memory.bytes().begin() + korvane::kMacOffset);
            memory.bytes()[korvane::kMacOffset + 2] += static_cast<std::uint8_t>(device.sharer);
        }
        // Units sharing an address draw their chances apart, as units of a
        // box lose replies independently; the first keeps the plain seed.
        devices.emplace_back(device.interface, memory, device.behaviour, options.seed + 0x1000 * device.sharer);
    }

    // Only in a namespace of its own may a rebooted device add its new
    // address to an interface.
    const bool ownNamespace = !inHostNetworkNamespace().value_or(true);
    std::optional<OwnLinkOptions> ownLink;
    if (options.ownLinkParent)
        ownLink = OwnLinkOptions{*options.ownLinkParent, options.neighbours};
    // TransportOptions is filled by position, so the order must follow the struct: ownNamespace
    // lands in mayAddAddresses. The devices are moved away here and are reached through
    // server.devices() from now on.
    EmulatorServer server(std::move(devices), TransportOptions{options.bulk, options.burst, options.bootTime, ownNamespace, ownLink});
    if (const auto failure = server.start()) {
        std::fprintf(stderr, "korvane-device-emulator: %s\nEvery device address must be on an interface of this network namespace.\n%s",
                     failure->toUtf8().constData(), namespaceHowTo().c_str());
        return 1;
    }

    // An empty path stands for no dump file: a requested dump then goes to stdout and the one at
    // exit is left out.
    const QString dumpPath = options.dumpFile ? QString::fromStdString(*options.dumpFile) : QString();
    ControlChannel control;
    if (!control.start()) {
        std::fprintf(stderr, "korvane-device-emulator: cannot set up signal handling\n");
        return 1;
    }
    // Prints the reply before quitting, so that a command that stops the emulator is answered too.
    QObject::connect(&control, &ControlChannel::commandReceived, &application, [&](const QString& line) {
        const ConsoleReply reply = runConsoleCommand(server, line);
        printLine(stdout, reply.line);
        if (reply.stop)
            QCoreApplication::quit();
    });
    // On stdout the dump is compact, one line like a command's reply. A file that cannot be
    // written is reported, and the emulator runs on.
    QObject::connect(&control, &ControlChannel::dumpRequested, &application, [&] {
        if (dumpPath.isEmpty())
            printLine(stdout, QString::fromUtf8(QJsonDocument(server.dump()).toJson(QJsonDocument::Compact)));
        else if (!writeDump(server, dumpPath))
            std::fprintf(stderr, "korvane-device-emulator: cannot write %s\n", qPrintable(dumpPath));
    });
    QObject::connect(&control, &ControlChannel::stopRequested, &application, &QCoreApplication::quit);

    // Units that share an address repeat it here, one entry per device. The line comes after the
    // connections above, so whoever waits for it finds commands and dump requests connected.
    QStringList addresses;
    for (const auto& device : server.devices())
        addresses << QString::fromStdString(formatIpv4(device.interface().address));
    printLine(stdout, QStringLiteral("ready %1").arg(addresses.join(QLatin1Char(' '))));

    const int status = QCoreApplication::exec();
    // The last dump is taken while the server still exists; failing to write it replaces the event
    // loop's status with 1.
    if (!dumpPath.isEmpty() && !writeDump(server, dumpPath)) {
        std::fprintf(stderr, "korvane-device-emulator: cannot write %s\n", qPrintable(dumpPath));
        return 1;
    }
    return status;
}
