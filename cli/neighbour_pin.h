#pragma once

#include <QString>

#include <optional>

namespace korvane {

// The machine's neighbour entry of one address (a factory address that a
// box of units shares) pinned to one unit's MAC after another, so that a
// unicast to the address reaches exactly that unit; the entry is removed
// when the pin ends, and by the destructor if nothing removed it before.
// Each pin and the removal are said on standard error.
class NeighbourPin {
public:
    explicit NeighbourPin(QString address);
    ~NeighbourPin();
    NeighbourPin(const NeighbourPin&) = delete;
    NeighbourPin& operator=(const NeighbourPin&) = delete;

    // Finds the adapter whose network holds the address. Nothing, or why
    // no entry can be pinned there.
    std::optional<QString> prepare();
    // Points the entry at mac (it replaces the unit pinned before). Nothing,
    // or why it failed (said on standard error already). say: whether a pin
    // that works is said too.
    std::optional<QString> pin(const QString& mac, bool say = true);
    // Removes the entry, if one was pinned.
    void remove();

    const QString& address() const { return address_; }
    const QString& adapterName() const { return adapterName_; }
    // The command that removes the entry by hand on this system (`ip neigh`;
    // on Windows `netsh`, naming the adapter as Windows shows it).
    QString removalCommand() const;

private:
    QString address_;
    int adapter_ = 0;
    QString adapterName_;
    bool pinned_ = false;
};

// What a refusal to send to a device named by MAC at an address in conflict
// adds: the privilege would let the pin reach it alone.
QString pinHint();

} // namespace korvane
