#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The machine's neighbour entry of an on-link address that units take in
// turn (the factory address of a box): a unit that never asks for our
// address by ARP leaves it naming the unit before it, and every unicast goes
// there until the system gives the entry up, half a minute later. When the
// tool may change the machine's network it forgets the entry as a new unit
// is begun, so that the system asks anew and the one unit answering there
// takes it. Nothing is pinned, so nothing is left behind however the tool
// ends: the MAC a unit reports need not be its Ethernet address.
class StaleNeighbour {
public:
    explicit StaleNeighbour(const QString& address);

    // Forgets the entry, if there is one; what to say the first time.
    std::optional<QString> forget();

private:
    QString address_;
    int adapter_ = 0;  // 0: not on any adapter's network, or no privilege
    QString adapterName_;
    bool said_ = false;
};

} // namespace korvane
