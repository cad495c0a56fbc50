#include "device_commands.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "platform/byte_array_bridge.h"
#include "protocol/command_request.h"
#include "protocol/write_block_request.h"
#include <QCoreApplication>

namespace korvane {

// Devices acknowledge no command: sent is all that can be said.

void RebootCommand::start()
{
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram = toByteArray(request);
    for (const QString& device : invocation_.addresses) {
        link_.send(device, datagram);
        printOut(QCoreApplication::translate("CommandLine", "%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(kExitDone);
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
    if (invocation_.broadcasts.isEmpty())
        link_.broadcast(datagram);
    for (const QString& address : invocation_.broadcasts)
        link_.send(address, datagram);
    printOut(QCoreApplication::translate("CommandLine", "已广播 DHCP ON\n").toUtf8());
    emit done(kExitDone);
}

} // namespace korvane
