#include "stale_neighbour.h"

#include "platform/local_interface.h"
#include "platform/network_settings.h"

#include <QCoreApplication>

#include <utility>

namespace korvane {

StaleNeighbour::StaleNeighbour(const QString& address) : address_(address)
{
    const QHostAddress ip = plainIpv4(QHostAddress(address));
    if (ip.isNull() || !mayChangeNetwork())
        return;
    for (const LocalInterface& adapter : systemInterfaces()) {
        if (!adapter.up || adapter.loopback || adapter.index <= 0)
            continue;
        for (const auto& entry : adapter.entries) {
            const QHostAddress own = plainIpv4(entry.address);
            const QHostAddress mask = plainIpv4(entry.netmask);
            if (!own.isNull() && !mask.isNull()
                && (own.toIPv4Address() & mask.toIPv4Address()) == (ip.toIPv4Address() & mask.toIPv4Address())) {
                adapter_ = adapter.index;
                adapterName_ = adapter.name;
                return;
            }
        }
    }
}

std::optional<QString> StaleNeighbour::forget()
{
    const quint32 ip = QHostAddress(address_).toIPv4Address();
    if (adapter_ == 0 || !neighbourAnswered(adapter_, ip) || removeNeighbour(adapter_, ip))
        return std::nullopt;
    if (std::exchange(said_, true))
        return std::nullopt;
    return QCoreApplication::translate("CommandLine", "每台新设备开始时删除本机 %1 的邻居表项（网卡 %2），让系统用 ARP 找到正在应答的这台")
        .arg(address_, adapterName_);
}

} // namespace korvane
