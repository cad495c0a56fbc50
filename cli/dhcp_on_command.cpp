/*
 * Broadcasts one request that turns DHCP on, naming no device in it. prepare() therefore ends the
 * run with kExitBadInput unless --yes was given; start() does not look at that flag again.
 */
#include "dhcp_on_command.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "platform/byte_array_bridge.h"
#include "protocol/write_block_request.h"
#include <QCoreApplication>

namespace korvane {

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
    // With no addresses listed this loop runs zero times, so the plain broadcast above and the
    // sends to listed addresses never both happen.
    for (const QString& address : invocation_.broadcasts)
        link_.send(address, datagram);
    printOut(QCoreApplication::translate("CommandLine", "已广播 DHCP ON\n").toUtf8());
    emit done(kExitDone);
}

} // namespace korvane
