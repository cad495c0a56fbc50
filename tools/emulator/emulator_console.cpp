#include "emulator_console.h"

#include "emulator_server.h"
#include "ipv4_interface.h"
#include "protocol/mac.h"

#include <QJsonDocument>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace korvane::emulator {

namespace {

// One command on the devices that its first word names: its verb, the words
// after the selector it takes, whether it may name several devices, and what
// it does to one (the reason when it cannot).
struct DeviceCommand {
    QLatin1String verb;
    QLatin1String arguments;  // for the usage line
    bool several = true;
    std::function<std::optional<QString>(EmulatorServer&, std::size_t, const QStringList&)> run;
};

std::optional<QString> parsed(bool ok, const QString& what)
{
    return ok ? std::nullopt : std::optional<QString>(what);
}

const std::vector<DeviceCommand>& deviceCommands()
{
    static const std::vector<DeviceCommand> table{
        {QLatin1String("silence"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { s.setSilent(d, true); return std::optional<QString>(); }},
        {QLatin1String("answer"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { s.setSilent(d, false); return std::optional<QString>(); }},
        {QLatin1String("never-pause"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { s.setNeverPauses(d, true); return std::optional<QString>(); }},
        {QLatin1String("pause"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { s.setNeverPauses(d, false); return std::optional<QString>(); }},
        {QLatin1String("power-cycle"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { s.powerCycle(d); return std::optional<QString>(); }},
        {QLatin1String("announce"), QLatin1String(""), true,
         [](EmulatorServer& s, std::size_t d, const QStringList&) { return s.announce(d); }},
        {QLatin1String("ask"), QLatin1String(" ADDRESS"), true,
         [](EmulatorServer& s, std::size_t d, const QStringList& words) {
             const auto target = parseIpv4(words[0].toStdString());
             if (!target)
                 return parsed(false, QStringLiteral("'%1' is not an IPv4 address").arg(words[0]));
             return s.ask(d, *target);
         }},
        {QLatin1String("mac"), QLatin1String(" MAC"), false,
         [](EmulatorServer& s, std::size_t d, const QStringList& words) {
             const auto mac = korvane::Mac::parse(words[0].toStdString());
             if (!mac)
                 return parsed(false, QStringLiteral("'%1' is not a MAC address").arg(words[0]));
             return s.setMac(d, mac->bytes);
         }},
        {QLatin1String("move"), QLatin1String(" ADDRESS[/PREFIX]"), false,
         [](EmulatorServer& s, std::size_t d, const QStringList& words) {
             const auto place = parseDeviceInterface(words[0].toStdString());
             if (const auto* reason = std::get_if<std::string>(&place))
                 return parsed(false, QString::fromStdString(*reason));
             return s.move(d, std::get<Ipv4Interface>(place));
         }},
    };
    return table;
}

QString usage()
{
    QStringList forms{QStringLiteral("dump"), QStringLiteral("quit"), QStringLiteral("after DEVICE N COMMAND")};
    for (const auto& command : deviceCommands())
        forms << QStringLiteral("%1 DEVICE%2").arg(command.verb, command.arguments);
    return forms.join(QStringLiteral(", ")) + QStringLiteral("; DEVICE is an address, a MAC or all");
}

} // namespace

ConsoleReply runConsoleCommand(EmulatorServer& server, const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);

    if (verb == QLatin1String("dump") && words.size() == 1)
        return {QString::fromUtf8(QJsonDocument(server.dump()).toJson(QJsonDocument::Compact))};
    if (verb == QLatin1String("quit") && words.size() == 1)
        return {QStringLiteral("ok"), true};
    if (verb == QLatin1String("after") && words.size() >= 4) {
        const auto chosen = server.select(words[1]);
        bool number = false;
        const auto count = words[2].toULongLong(&number);
        if (chosen.size() != 1)
            return {QStringLiteral("error: after needs one device, and %1 names %2").arg(words[1]).arg(chosen.size())};
        if (!number || count == 0)
            return {QStringLiteral("error: after: '%1' is not a number of datagrams from 1").arg(words[2])};
        const QString later = words.mid(3).join(QLatin1Char(' '));
        // Its answer goes to standard error: standard output answers one line per command.
        server.whenHeard(chosen[0], count, [&server, later] {
            const ConsoleReply reply = runConsoleCommand(server, later);
            std::fprintf(stderr, "korvane-device-emulator: after: %s: %s\n", qPrintable(later), qPrintable(reply.line));
        });
        return {QStringLiteral("ok 1")};
    }
    for (const auto& command : deviceCommands()) {
        const qsizetype wanted = 2 + (command.arguments.isEmpty() ? 0 : 1);
        if (verb != command.verb || words.size() != wanted)
            continue;
        const auto chosen = server.select(words[1]);
        if (chosen.empty())
            return {QStringLiteral("error: no device %1").arg(words[1])};
        if (!command.several && chosen.size() > 1)
            return {QStringLiteral("error: %1 names %2 devices; %3 takes one (name it by its MAC)").arg(words[1]).arg(chosen.size()).arg(verb)};
        for (const std::size_t device : chosen)
            if (const auto failure = command.run(server, device, words.mid(2)))
                return {QStringLiteral("error: %1").arg(*failure)};
        return {QStringLiteral("ok %1").arg(chosen.size())};
    }
    return {QStringLiteral("error: unknown command '%1' (%2)").arg(line, usage())};
}

} // namespace korvane::emulator
