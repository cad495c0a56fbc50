#include "device_commands.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "protocol/command_request.h"
#include "protocol/write_block_request.h"

namespace korvane {

// Devices acknowledge no command: sent is all that can be said.

void RebootCommand::start()
{
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram = toByteArray(request);
    ChangeLog log(QStringLiteral("korvane"));
    for (const QString& device : invocation_.addresses) {
        link_.send(device, datagram);
        log.recordCommand(QStringLiteral("reboot"), device);
        printOut(QStringLiteral("%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(kExitDone);
}

std::optional<int> DhcpOnCommand::prepare()
{
    if (invocation_.yes)
        return std::nullopt;
    printError(QStringLiteral("dhcp-on 会打开网络上每一台设备的 DHCP，没有发送；确认请加 --yes"));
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
    printOut(QStringLiteral("已广播 DHCP ON\n").toUtf8());
    emit done(kExitDone);
}

} // namespace korvane
