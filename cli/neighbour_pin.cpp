/*
 * Pins one address in the system's neighbour table to a chosen MAC and takes the entry out again.
 * prepare() must succeed first, since it finds the adapter that pin() and remove() work on. The
 * pinned_ flag ties the rest together: the first successful pin sets it and arms the removal for a
 * sudden end, and remove() clears both.
 */
#include "neighbour_pin.h"

#include "cli/console.h"
#include "cli/interrupt_signal.h"
#include "platform/local_interface.h"
#include "platform/network_settings.h"
#include "protocol/mac.h"

#include <QCoreApplication>
#include <QHostAddress>

#include <utility>

namespace korvane {

NeighbourPin::NeighbourPin(QString address) : address_(std::move(address)) {}

NeighbourPin::~NeighbourPin()
{
    remove();
}

std::optional<QString> NeighbourPin::prepare()
{
    const QHostAddress address(address_);
    for (const LocalInterface& adapter : systemInterfaces()) {
        if (!adapter.up || adapter.loopback || adapter.index <= 0)
            continue;
        for (const LocalInterface::Entry& entry : adapter.entries) {
            const QHostAddress own = plainIpv4(entry.address);
            const QHostAddress mask = plainIpv4(entry.netmask);
            if (own.isNull() || mask.isNull()
                || (own.toIPv4Address() & mask.toIPv4Address()) != (address.toIPv4Address() & mask.toIPv4Address()))
                continue;
            adapter_ = adapter.index;
            adapterName_ = shownName(adapter);
            return std::nullopt;
        }
    }
    return QCoreApplication::translate("CommandLine", "%1 不在本机任何网卡的网络中，不能固定它的邻居表项").arg(address_);
}

std::optional<QString> NeighbourPin::pin(const QString& mac, bool say)
{
    const auto parsed = Mac::parse(mac.toStdString());
    const auto address = QHostAddress(address_).toIPv4Address();
    // Text that is no MAC never reaches the system. A failure leaves pinned_ as it was, so an
    // entry pinned earlier is still removed later.
    std::optional<std::string> failure = parsed ? pinNeighbour(adapter_, address, parsed->bytes) : std::string("not a MAC");
    if (failure) {
        const QString reason = QCoreApplication::translate("CommandLine", "无法在网卡 %1 上把 %2 的邻居表项固定到 MAC %3：%4")
                                   .arg(adapterName_, address_, mac, QString::fromStdString(*failure));
        printError(reason);
        return reason;
    }
    // Armed on the first pin: a second Ctrl-C, which ends the program at
    // once, removes the entry all the same.
    if (!std::exchange(pinned_, true)) {
        // The removal is armed before it is registered, so that the undo function has its adapter
        // and address by the time a signal can call it.
        armNeighbourRemoval(adapter_, address);
        InterruptSignal::setLastUndo(&removeArmedNeighbour);
    }
    if (say)
        printError(QCoreApplication::translate("CommandLine", "已在网卡 %1 上把 %2 的邻居表项固定到 MAC %3").arg(adapterName_, address_, mac));
    return std::nullopt;
}

QString NeighbourPin::removalCommand() const
{
#if defined(Q_OS_WIN)
    // The adapter name is quoted because Windows names may contain blanks. Here the adapter comes
    // before the address; ip takes them the other way round.
    return QStringLiteral("netsh interface ipv4 delete neighbors \"%1\" %2").arg(adapterName_, address_);
#else
    return QStringLiteral("sudo ip neigh del %1 dev %2").arg(address_, adapterName_);
#endif
}

void NeighbourPin::remove()
{
    // Clearing the flag first makes a second call do nothing, so the destructor may follow an
    // explicit remove().
    if (!std::exchange(pinned_, false))
        return;
    // The undo is unregistered before its data is disarmed, the reverse of the order in pin().
    InterruptSignal::setLastUndo(nullptr);
    disarmNeighbourRemoval();
    // A failed removal is not tried again, as pinned_ is already false; the message gives the
    // command to run by hand instead.
    if (const auto failure = removeNeighbour(adapter_, QHostAddress(address_).toIPv4Address()))
        printError(QCoreApplication::translate("CommandLine", "无法删除网卡 %1 上 %2 的固定邻居表项：%3；请运行 %4")
                       .arg(adapterName_, address_, QString::fromStdString(*failure), removalCommand()));
    else
        printError(QCoreApplication::translate("CommandLine", "已删除网卡 %1 上 %2 的固定邻居表项").arg(adapterName_, address_));
}

QString pinHint()
{
#if defined(Q_OS_WIN)
    return QCoreApplication::translate("CommandLine", "（以管理员身份运行时，本工具把这个地址的邻居表项固定到这个 MAC，只发给这一台）");
#else
    return QCoreApplication::translate("CommandLine", "（有管理员权限 root 或 CAP_NET_ADMIN 时，本工具把这个地址的邻居表项固定到这个 MAC，只发给这一台）");
#endif
}

} // namespace korvane
