#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

// Why datagrams to this IPv4 address could not leave the machine (no route
// to its network), or nothing when they can. Sends nothing: the system only
// looks up the route.
std::optional<QString> unreachableReason(const QString& address);

// The first of these addresses that cannot be reached, with the reason, as
// the message to show.
std::optional<QString> firstUnreachable(const QStringList& addresses);

// Whether a broadcast to every network would reach any network at all.
bool hasBroadcastNetwork();

} // namespace korvane
