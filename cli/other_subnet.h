#pragma once

#include "platform/device_link.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// Whether the address lies outside every network of the machine: a device
// there is found by the broadcast pre-read (on its link, in another subnet)
// or reached through a route, and which one is known only after that read.
bool outsideLocalNetworks(const QString& address);

// After the broadcast pre-read: the first of these addresses outside every
// network of the machine that answered on no adapter and that no route
// reaches (a temporary address may reach it); empty when there is none.
QString firstUnreachedOutside(const QStringList& addresses, const DeviceLink& link);

// After the broadcast pre-read: the first of these addresses outside every
// network of the machine that answered on no adapter and that no route
// reaches, as the message to show; nothing when every one can be sent to.
std::optional<QString> firstUnreachableAfterProof(const QStringList& addresses, const DeviceLink& link);

} // namespace korvane
