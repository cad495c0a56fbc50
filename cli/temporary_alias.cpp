#include "temporary_alias.h"

#include "cli/console.h"
#include "cli/exit_status.h"
#include "cli/network_check.h"
#include "cli/privilege_name.h"
#include "cli/settings_block_read.h"
#include "platform/network_settings.h"
#include "platform/on_link_send.h"
#include "platform/text_bridge.h"
#include "protocol/address_change.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>

#include <array>

namespace korvane {

namespace {

// Candidates tried per adapter before giving up on it.
constexpr std::size_t kCandidates = 8;
// The system's ARP for a candidate is answered within this, or not at all.
constexpr std::chrono::milliseconds kArpWait{400};
// Where the probe that makes the system ask ARP goes (discard).
constexpr quint16 kProbePort = 9;

struct Added {
    int adapter = 0;
    QString adapterName;
    quint32 address = 0;
};

std::vector<Added>& addedAddresses()
{
    static std::vector<Added> added;
    return added;
}

QString dotted(quint32 address)
{
    return QHostAddress(address).toString();
}

QString maskText(int prefix)
{
    return dotted(prefix == 0 ? 0 : ~quint32(0) << (32 - prefix));
}

} // namespace

TemporaryAlias::TemporaryAlias(DeviceLink& link, QString device, QStringList taken, std::chrono::milliseconds wait,
                               QObject* parent)
    : QObject(parent), link_(link), device_(std::move(device)), taken_(std::move(taken)), wait_(wait)
{
    probe_.setProxy(QNetworkProxy::NoProxy);
    probeWait_.setSingleShot(true);
    probeWait_.setInterval(kArpWait);
    connect(&probeWait_, &QTimer::timeout, this, &TemporaryAlias::candidateProbed);
}

void TemporaryAlias::start()
{
    privileged_ = mayChangeNetwork();
    for (const LocalInterface& adapter : systemInterfaces())
        if (adapter.up && adapter.running && !adapter.loopback && adapter.canBroadcast && adapter.index > 0)
            adapters_.append(adapter);
    probe_.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    nextAdapter();
}

void TemporaryAlias::nextAdapter()
{
    ++adapter_;
    if (adapter_ >= adapters_.size()) {
        if (privileged_) {
            printError(QCoreApplication::translate("CommandLine", "在本机各网卡上临时添加该网络的地址后，%1 仍没有应答").arg(device_));
            if (const auto unreachable = firstUnreachable({device_}))
                printError(*unreachable);
        } else {
            printError(QCoreApplication::translate("CommandLine",
                                                   "%1 不在本机的任何网络中，也没有应答；没有写入。本工具有管理员权限（%2）时会临时添加一个该网络的本机地址。也可以自己添加（设备接在哪块网卡上就用哪一行），再运行本命令：")
                           .arg(device_, privilegeName()));
            for (const QString& line : std::as_const(commands_))
                printError(line);
        }
        emit failed(kExitNoNetwork);
        return;
    }
    const auto ip = Ipv4::parse(toStdUtf8(device_));
    std::vector<Ipv4> taken;
    for (const QString& address : std::as_const(taken_))
        if (const auto parsed = Ipv4::parse(toStdUtf8(address)))
            taken.push_back(*parsed);
    candidates_.clear();
    for (const Ipv4 candidate : aliasCandidates(ip.value_or(Ipv4{}), kPrefix, taken, kCandidates))
        candidates_.push_back(candidate.toNumber());
    candidate_ = 0;
    probeCandidate();
}

void TemporaryAlias::probeCandidate()
{
    if (candidate_ >= candidates_.size()) {
        nextAdapter();
        return;
    }
    // One datagram to the discard port makes the system ask who has the
    // address on that link.
    static constexpr std::array<std::uint8_t, 1> kNothing{0};
    sendOnLink(probe_.socketDescriptor(), candidates_[candidate_], kProbePort, adapters_[adapter_].index, kNothing);
    probeWait_.start();
}

void TemporaryAlias::candidateProbed()
{
    const quint32 candidate = candidates_[candidate_];
    if (neighbourAnswered(adapters_[adapter_].index, candidate)) {
        ++candidate_;
        probeCandidate();
        return;
    }
    chosen(candidate);
}

void TemporaryAlias::chosen(quint32 address)
{
    const LocalInterface& adapter = adapters_[adapter_];
    if (!privileged_) {
        printCommands(address);
        nextAdapter();
        return;
    }
    if (const auto failure = addTemporaryAddress(adapter.index, address, kPrefix, kLifetime)) {
        printError(QCoreApplication::translate("CommandLine", "无法在网卡 %1 上添加地址 %2/%3：%4")
                       .arg(shownName(adapter), dotted(address))
                       .arg(kPrefix)
                       .arg(QString::fromStdString(*failure)));
        nextAdapter();
        return;
    }
    addedAddresses().push_back({adapter.index, shownName(adapter), address});
    printError(QCoreApplication::translate("CommandLine", "已在网卡 %1 上临时添加本机地址 %2/%3（%4 秒后自动失效），以到达 %5")
                   .arg(shownName(adapter), dotted(address))
                   .arg(kPrefix)
                   .arg(kLifetime)
                   .arg(device_));
    readThere(address);
}

void TemporaryAlias::readThere(quint32 address)
{
    reader_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(wait_));
    connect(reader_.get(), &DeviceReader::finished, this, [this, address] {
        if (reader_->reading(device_)) {
            emit reached();
            return;
        }
        // Not on this adapter's link: the address goes, the next one is tried.
        auto& added = addedAddresses();
        for (auto it = added.begin(); it != added.end(); ++it)
            if (it->address == address && it->adapter == adapters_[adapter_].index) {
                if (!removeAddress(it->adapter, it->address, kPrefix))
                    printError(QCoreApplication::translate("CommandLine", "已删除临时添加的本机地址 %1/%2（网卡 %3）")
                                   .arg(dotted(it->address))
                                   .arg(kPrefix)
                                   .arg(it->adapterName));
                added.erase(it);
                break;
            }
        nextAdapter();
    });
    const quint32 broadcast = address | ~(~quint32(0) << (32 - kPrefix));
    reader_->scan({dotted(broadcast)});
}

void TemporaryAlias::printCommands(quint32 address)
{
    commands_.append(aliasCommands(adapters_[adapter_], address));
}

QStringList aliasCommands(const LocalInterface& adapter, quint32 address)
{
    constexpr int prefix = TemporaryAlias::kPrefix;
    const QString windowsName = shownName(adapter);
    return {QStringLiteral("  Linux:   sudo ip addr add %1/%2 dev %3 valid_lft %4 preferred_lft 0")
                .arg(dotted(address))
                .arg(prefix)
                .arg(adapter.name)
                .arg(TemporaryAlias::kLifetime),
            QStringLiteral("  Windows: netsh interface ipv4 add address \"%1\" %2 %3").arg(windowsName, dotted(address), maskText(prefix)),
            QCoreApplication::translate("CommandLine", "  用完后删除：sudo ip addr del %1/%2 dev %3；netsh interface ipv4 delete address \"%4\" %1")
                .arg(dotted(address))
                .arg(prefix)
                .arg(adapter.name, windowsName)};
}

void removeTemporaryAddresses()
{
    for (const Added& added : addedAddresses()) {
        if (const auto failure = removeAddress(added.adapter, added.address, TemporaryAlias::kPrefix))
            printError(QCoreApplication::translate("CommandLine", "无法删除临时地址 %1/%2（网卡 %3）：%4；它将在 %5 秒内自动失效")
                           .arg(dotted(added.address))
                           .arg(TemporaryAlias::kPrefix)
                           .arg(added.adapterName, QString::fromStdString(*failure))
                           .arg(TemporaryAlias::kLifetime));
        else
            printError(QCoreApplication::translate("CommandLine", "已删除临时添加的本机地址 %1/%2（网卡 %3）")
                           .arg(dotted(added.address))
                           .arg(TemporaryAlias::kPrefix)
                           .arg(added.adapterName));
    }
    addedAddresses().clear();
}

} // namespace korvane
