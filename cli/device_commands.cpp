#include "device_commands.h"

#include "cli/console.h"
#include "cli/device_by_mac.h"
#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "cli/reboot_report.h"
#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "platform/local_interface.h"
#include "platform/network_settings.h"
#include "protocol/address_change.h"
#include "protocol/block_reply.h"
#include "protocol/device_record.h"
#include "protocol/command_request.h"
#include "protocol/ipv4.h"
#include "protocol/memory_map.h"
#include "protocol/write_block_request.h"
#include <QCoreApplication>
#include <QHash>

#include <algorithm>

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

// A read of block 0 only: it holds the MAC, and what it brings tells an
// address in conflict.
DeviceReader::Options settingsRead(std::chrono::milliseconds wait)
{
    DeviceReader::Options options;
    options.offsets = {static_cast<quint16>(kSettingsOffset)};
    options.wait = wait;
    return options;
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
    status_ = kExitDone;
    for (const QString& address : invocation_.addresses)
        targets_.append({address, {}});
    if (invocation_.macs.isEmpty()) {
        readAddresses();
        return;
    }
    // A device named by its MAC is wherever it answers now: a scan of the
    // block that holds the MAC finds it.
    scanner_ = std::make_unique<DeviceReader>(link_, settingsRead(invocation_.wait));
    connect(scanner_.get(), &DeviceReader::finished, this, &RebootCommand::findByMac);
    scanner_->scan({});
}

void RebootCommand::findByMac()
{
    const QList<DeviceReading> readings = scanner_->readings();
    const auto heard = heardAddresses(readings);
    for (const QString& mac : invocation_.macs) {
        // Heard from two addresses, the MAC names no one device.
        if (const MacLocation location = locateMac(heard, mac.toStdString()); location.kind == MacLocation::Kind::Ambiguous) {
            QStringList addresses;
            for (const std::string& address : location.addresses)
                addresses.append(QString::fromStdString(address));
            printError(sameMacText(mac, addresses) + QCoreApplication::translate("CommandLine", "，没有发送重启命令"));
            status_ = kExitUnconfirmed;
            continue;
        }
        const DeviceReading* found = readingWithMac(readings, mac.toStdString());
        if (!found) {
            printError(QCoreApplication::translate("CommandLine", "没有找到这台设备（没有应答），没有发送重启命令：%1").arg(mac));
            status_ = kExitUnconfirmed;
            continue;
        }
        targets_.append({found->source, mac});
    }
    readAddresses();
}

void RebootCommand::readAddresses()
{
    // What the scan heard needs no second read.
    QStringList addresses;
    for (const Target& target : targets_)
        if (!addresses.contains(target.address) && !(scanner_ && scanner_->reading(target.address)))
            addresses.append(target.address);
    reader_ = std::make_unique<DeviceReader>(link_, settingsRead(invocation_.wait));
    if (addresses.isEmpty()) {
        QMetaObject::invokeMethod(this, &RebootCommand::sendReboots, Qt::QueuedConnection);
        return;
    }
    connect(reader_.get(), &DeviceReader::finished, this, &RebootCommand::sendReboots);
    connect(&link_, &DeviceLink::datagramReceived, this, &RebootCommand::noteStray);
    reader_->read(addresses);
}

void RebootCommand::noteStray(const QString& source, const QByteArray& datagram)
{
    const auto parsed = parseBlockReply(asBytes(datagram));
    const auto* reply = std::get_if<BlockReply>(&parsed);
    if (!reply || reply->offset != 0)
        return;
    for (const Target& target : targets_)
        if (target.address == source)
            return;
    const QString mac = QString::fromStdString(formatMac(std::span(reply->data).first(kMacSize)));
    for (const Stray& stray : std::as_const(strays_))
        if (stray.source == source && stray.mac == mac)
            return;
    strays_.append({source, mac});
}

std::optional<DeviceReading> RebootCommand::readingOf(const QString& address) const
{
    if (auto reading = reader_->reading(address))
        return reading;
    return scanner_ ? scanner_->reading(address) : std::nullopt;
}

void RebootCommand::sendReboots()
{
    disconnect(&link_, &DeviceLink::datagramReceived, this, &RebootCommand::noteStray);
    const CommandRequest request = encodeCommandRequest(CommandCode::Reboot);
    const QByteArray datagram = toByteArray(request);
    // A device that did not answer the read is sent to all the same: it may
    // only have stopped answering reads.
    if (invocation_.reboot.follow) {
        RebootFollower::Timing timing;
        timing.wait = invocation_.reboot.wait;
        follower_ = std::make_unique<RebootFollower>(link_, timing);
        follower_->recordTo(&log_);
        connect(follower_.get(), &RebootFollower::finished, this,
                [this](quint64 id, const QString& device, const RebootVerdict& verdict) {
                    followed(device, followedMacs_.take(id), verdict);
                });
    }
    QStringList handled;  // each address once, though named by its address and by a MAC
    // A device named both ways is reported with the MAC it was named by.
    QHash<QString, QString> namedMacs;
    for (const Target& target : targets_)
        if (!target.mac.isEmpty())
            namedMacs.insert(target.address, target.mac);
    for (const Target& target : targets_) {
        if (handled.contains(target.address))
            continue;
        handled.append(target.address);
        const auto reading = readingOf(target.address);
        if (reading && reading->conflict && !pinnedTo(target)) {
            const QString named = target.mac.isEmpty() ? QString() : target.mac + QStringLiteral(" ");
            printError(named + conflictText(*reading) + QCoreApplication::translate("CommandLine", "，没有发送重启命令")
                       + (target.mac.isEmpty() ? QString() : pinHint()));
            status_ = std::max(status_, int(kExitUnconfirmed));
            continue;
        }
        // Devices that answered from elsewhere: the address reaches them all.
        QStringList reached;
        QStringList reachedMacs;
        if (const auto ip = Ipv4::parse(target.address.toStdString()))
            for (const Stray& stray : std::as_const(strays_))
                if (const auto from = Ipv4::parse(stray.source.toStdString()); from && mayBroadcastTo(*ip, *from)) {
                    reached.append(QStringLiteral("%1（%2）").arg(stray.source, stray.mac));
                    reachedMacs.append(stray.mac);
                }
        if (!reached.isEmpty() && !invocation_.yes) {
            printError(QCoreApplication::translate("CommandLine", "%1 是定向广播地址：读取时 %2 台设备从别的地址应答（%3），收到的每台设备都会重启，没有发送；确认请加 --yes")
                           .arg(target.address)
                           .arg(reached.size())
                           .arg(reached.join(QCoreApplication::translate("CommandLine", "、"))));
            status_ = std::max(status_, int(kExitBadInput));
            continue;
        }
        const QString named = namedMacs.value(target.address);
        const QString mac = !named.isEmpty()                   ? named
                            : reading && reading->record.mac ? QString::fromStdString(reading->record.mac->toString())
                                                             : QString();
        const SendWatch watch(link_);
        // One device that answered is followed; the follower sends and records the command.
        if (follower_ && reading && !mac.isEmpty() && reachedMacs.isEmpty()) {
            const quint64 id = follower_->follow(target.address, mac, std::nullopt, std::nullopt);
            followedMacs_.insert(id, mac);
            sendFailed_ = sendFailed_ || watch.failed();
            continue;
        }
        link_.send(target.address, datagram);
        if (watch.failed()) {
            sendFailed_ = true;
            continue;
        }
        if (!reachedMacs.isEmpty()) {
            for (const QString& each : std::as_const(reachedMacs))
                log_.recordCommand(QStringLiteral("reboot"), target.address, each);
            printOut(QCoreApplication::translate("CommandLine", "%1  已发送重启命令（定向广播，读取时 %2 台设备应答）\n")
                         .arg(target.address)
                         .arg(reachedMacs.size())
                         .toUtf8());
            continue;
        }
        log_.recordCommand(QStringLiteral("reboot"), target.address, mac);
        if (!reading) {
            printError(QCoreApplication::translate("CommandLine", "%1 读取时没有应答，仍已发送重启命令；不知道有没有设备收到").arg(target.address));
            status_ = std::max(status_, int(kExitUnconfirmed));
            continue;
        }
        const QString line = named.isEmpty()
            ? QCoreApplication::translate("CommandLine", "%1  已发送重启命令\n").arg(target.address)
            : QCoreApplication::translate("CommandLine", "%1  已发送重启命令（MAC %2）\n").arg(target.address, named);
        printOut(line.toUtf8());
    }
    sent_ = true;
    finishIfDone();
}

void RebootCommand::followed(const QString& device, const QString& mac, const RebootVerdict& verdict)
{
    const QString seen = QString::fromStdString(verdict.seenAt);
    switch (verdict.kind) {
    case RebootVerdict::Kind::Confirmed:
    case RebootVerdict::Kind::UnexpectedAddress:
    case RebootVerdict::Kind::Differs:
        printOut((seen == device ? QCoreApplication::translate("CommandLine", "%1  已重启，重新应答（MAC %2）\n").arg(device, mac)
                                 : QCoreApplication::translate("CommandLine", "%1  已重启，在 %2 重新应答（MAC %3）\n").arg(device, seen, mac))
                     .toUtf8());
        break;
    case RebootVerdict::Kind::NotSeen:
        printError(QCoreApplication::translate("CommandLine", "重启后 %1 秒内没有再看到设备：%2（MAC %3）")
                       .arg(QString::number(invocation_.reboot.wait.count() / 1000.0), device, mac));
        status_ = std::max(status_, int(kExitUnconfirmed));
        break;
    case RebootVerdict::Kind::NotRebooted:
        printError(rebootReport(device, mac, std::nullopt, verdict, invocation_.reboot.wait).line);
        status_ = std::max(status_, int(kExitUnconfirmed));
        break;
    }
    finishIfDone();
}

bool RebootCommand::pinnedTo(const Target& target)
{
    if (target.mac.isEmpty() || !mayChangeNetwork())
        return false;
    if (!pin_) {
        pin_ = std::make_unique<NeighbourPin>(target.address);
        if (const auto failure = pin_->prepare()) {
            printError(*failure);
            return false;
        }
    } else if (pin_->address() != target.address) {
        // One address is pinned per run.
        return false;
    }
    return !pin_->pin(target.mac);
}

void RebootCommand::finishIfDone()
{
    if (!sent_ || (follower_ && follower_->active() > 0))
        return;
    if (pin_)
        pin_->remove();
    emit done(sendFailed_ ? kExitNoNetwork : status_);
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
