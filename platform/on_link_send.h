#pragma once

#include <QtGlobal>

#include <cstdint>
#include <span>

namespace korvane {

// Has the system tell, with each datagram taken off this UDP socket, the
// adapter it arrived on (IP_PKTINFO) and its time to live (IP_RECVTTL).
// Returns whether it does.
bool askArrivalAdapter(qintptr descriptor);

// Sends bytes to destination:port (plain IPv4) out of the adapter with this
// index, as to a neighbour on that adapter's link, whatever the routes say:
// a device outside every network of the machine that answered there. Needs
// no privilege (on Linux a per-datagram IP_PKTINFO with MSG_DONTROUTE, on
// Windows IP_UNICAST_IF around the send). Returns 0, or the system's error
// number (errno; WSAGetLastError on Windows).
int sendOnLink(qintptr descriptor, quint32 destination, quint16 port, int adapter, std::span<const std::uint8_t> bytes);

} // namespace korvane
