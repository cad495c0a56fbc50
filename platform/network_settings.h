#pragma once

#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvane {

// Changes to the machine's own network settings that reach a device outside
// its networks: a temporary address in the device's subnet, and what the
// neighbour table knows. On Linux over rtnetlink, on Windows through the IP
// Helper (found at run time: where a call is missing, as under wine, the
// change is refused with a reason); elsewhere every change is refused, and
// the caller says what to do by hand.

// Whether this program may change the machine's addresses and neighbour
// entries: CAP_NET_ADMIN in effect (root has it); on Windows, an elevated
// administrator ("Run as administrator") on a system that has the calls.
bool mayChangeNetwork();

// Adds address/prefix (plain IPv4) to the adapter, valid for validSeconds,
// so that it goes by itself when the program is killed; on Linux never
// preferred (so nothing else picks it as its source), on Windows preferred
// (Windows would not take it as the source towards its own network).
// Nothing, or why it failed.
std::optional<std::string> addTemporaryAddress(int adapter, quint32 address, int prefix, int validSeconds);

// Removes an address added so. Nothing, or why it failed.
std::optional<std::string> removeAddress(int adapter, quint32 address, int prefix);

// Pins the neighbour entry of address on the adapter to this Ethernet
// address (as `ip neigh replace ADDRESS lladdr MAC dev ADAPTER nud
// permanent`), so that unicasts to it reach exactly that unit of several
// that share the address. Nothing, or why it failed.
std::optional<std::string> pinNeighbour(int adapter, quint32 address, std::span<const std::uint8_t, 6> mac);

// Removes the neighbour entry of address on the adapter. Nothing, or why it
// failed.
std::optional<std::string> removeNeighbour(int adapter, quint32 address);

// The removal of one pinned entry made ready beforehand, for a program about
// to die of a second Ctrl-C: removeArmedNeighbour() then does nothing but
// system calls a signal handler may make (on Windows it runs on the
// console's own thread), and waits for no answer. Arming again replaces
// what was armed; disarm once the entry is removed in order.
void armNeighbourRemoval(int adapter, quint32 address);
void disarmNeighbourRemoval();
void removeArmedNeighbour() noexcept;

// Whether something answered the system's ARP for the address on that
// adapter: its neighbour entry holds a link address. No entry, or one still
// being resolved or failed: no.
bool neighbourAnswered(int adapter, quint32 address);

} // namespace korvane
