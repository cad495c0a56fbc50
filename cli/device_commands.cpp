#include "device_commands.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "platform/local_interface.h"
#include "protocol/address_change.h"
#include "protocol/command_request.h"
#include "protocol/ipv4.h"
#include "protocol/memory_map.h"
#include "protocol/write_block_request.h"
#include <QCoreApplication>

namespace korvane {

// Devices acknowledge no command: sent is all that can be said.

namespace {

// The limited broadcast or the broadcast address of a network this machine is on.
bool isBroadcastAddress(const QString& address)
{
    const auto ip = Ipv4::parse(address.toStdString());
    if (!ip)
        return false;
    if (ip->toNumber() == 0xFFFFFFFFu)
        return true;
    for (const Ipv4Network& network : localNetworks(systemInterfaces()))
        if (network.contains(*ip) && (ip->toNumber() | network.mask.toNumber()) == 0xFFFFFFFFu
            && network.mask.toNumber() != 0xFFFFFFFFu)
            return true;
    return false;
}

// Sends are checked as they are made: a device acknowledges nothing, so a
// datagram the system refused is the one failure that can be told.
class SendWatch {
public:
    explicit SendWatch(DeviceLink& link)
        : connection_(QObject::connect(&link, &DeviceLink::sendFailed, &link,
                                       [this](const QString& destination, const QString& reason) {
                                           printError(QCoreApplication::translate("CommandLine", "发送失败：%1（%2）")
                                                          .arg(destination, reason));
                                           failed_ = true;
                                       }))
    {
    }
    ~SendWatch() { QObject::disconnect(connection_); }
    SendWatch(const SendWatch&) = delete;
    SendWatch& operator=(const SendWatch&) = delete;

    bool failed() const { return failed_; }

private:
    QMetaObject::Connection connection_;
    bool failed_ = false;
};

} // namespace

std::optional<int> RebootCommand::prepare()
{
    if (invocation_.yes)
        return std::nullopt;
    for (const QString& address : invocation_.addresses) {
        if (!isBroadcastAddress(address))
            continue;
        printError(QCoreApplication::translate("CommandLine", "%1 是广播地址，收到的每台设备都会重启，没有发送；确认请加 --yes").arg(address));
        return kExitBadInput;
    }
    return std::nullopt;
}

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
    bool sendFailed = false;
    for (const QString& device : invocation_.addresses) {
        if (const auto reading = reader_->reading(device); reading && reading->conflict) {
            printError(conflictText(*reading) + QCoreApplication::translate("CommandLine", "，没有发送重启命令"));
            status = kExitUnconfirmed;
            continue;
        }
        const SendWatch watch(link_);
        link_.send(device, datagram);
        if (watch.failed()) {
            sendFailed = true;
            continue;
        }
        log.recordCommand(QStringLiteral("reboot"), device);
        printOut(QCoreApplication::translate("CommandLine", "%1  已发送重启命令\n").arg(device).toUtf8());
    }
    emit done(sendFailed ? kExitNoNetwork : status);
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
    const SendWatch watch(link_);
    if (invocation_.broadcasts.isEmpty()) {
        link_.broadcast(datagram);
        log.recordCommand(QStringLiteral("dhcp-on"), QStringLiteral("broadcast"));
    }
    for (const QString& address : invocation_.broadcasts) {
        link_.send(address, datagram);
        log.recordCommand(QStringLiteral("dhcp-on"), address);
    }
    if (watch.failed()) {
        emit done(kExitNoNetwork);
        return;
    }
    printOut(QCoreApplication::translate("CommandLine", "已广播 DHCP ON\n").toUtf8());
    emit done(kExitDone);
}

} // namespace korvane
