#include "device_commands.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "protocol/command_request.h"
#include "protocol/memory_map.h"
#include "protocol/write_block_request.h"
#include <QCoreApplication>

namespace korvane {

// Devices acknowledge no command: sent is all that can be said.

void RebootCommand::start()
{
    DeviceReader::Options options;
    options.offsets = {static_cast<quint16>(kSettingsOffset)};
    options.wait = invocation_.wait;
    reader_ = std::make_unique<DeviceReader>(link_, options);
    connect(reader_.get(), &DeviceReader::finished, this, &RebootCommand::sendReboots);
    reader_->read(invocation_.addresses);
}

void RebootCommand::sendReboots()
{
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram = toByteArray(request);
    int status = kExitDone;
    // A device that did not answer the read is sent to all the same: it may
    // only have stopped answering reads.
    ChangeLog log(QStringLiteral("korvane"));
    for (const QString& device : invocation_.addresses) {
        if (const auto reading = reader_->reading(device); reading && reading->conflict) {
            printError(conflictText(*reading) + QCoreApplication::translate("CommandLine", "，没有发送重启命令"));
            status = kExitUnconfirmed;
            continue;
        }
        link_.send(device, datagram);
        log.recordCommand(QStringLiteral("reboot"), device);
        printOut(QCoreApplication::translate("CommandLine", "%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(status);
}

std::optional<int> DhcpOnCommand::prepare()
{
    if (invocation_.yes)
        return std::nullopt;
    printError(QCoreApplication::translate("CommandLine", "dhcp-on 会打开网络上每一台设备的 DHCP，没有发送；确认请加 --yes"));
    return kExitBadInput;
}

void DhcpOnCommand::start()
{
    const auto request = encodeDhcpOnRequest();
    const QByteArray datagram = toByteArray(request);
    ChangeLog log(QStringLiteral("korvane"));
    if (invocation_.broadcasts.isEmpty()) {
        link_.broadcast(datagram);
        log.recordCommand(QStringLiteral("dhcp-on"), QStringLiteral("broadcast"));
    }
    for (const QString& address : invocation_.broadcasts) {
        link_.send(address, datagram);
        log.recordCommand(QStringLiteral("dhcp-on"), address);
    }
    printOut(QCoreApplication::translate("CommandLine", "已广播 DHCP ON\n").toUtf8());
    emit done(kExitDone);
}

} // namespace korvane
