#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvane {

// A datagram to send, and where to.
struct OutgoingDatagram {
    std::optional<QString> destination;  // dotted IPv4 address; none: broadcast
    QByteArray bytes;
};

} // namespace korvane
