#pragma once

#include "write_sequence.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The proofs that a change reaches the device it names. A device is known
// only by the MAC its block 0 carries; an address says nothing on its own,
// since two devices may hold one address and a unicast then reaches whichever
// one the network's ARP table points at. Plain decisions, no socket, no
// clock: the callers collect what was heard and act on the answer.
namespace korvane {

// Where a device should answer after the boot that makes a write take
// effect: the written IP, or nothing when DHCP hands it one (anywhere will do).
std::optional<std::string> addressAfterBoot(const Settings& written);

// The MAC in a block-0 reply, or nothing for any other datagram (another
// block, a request, a short reply).
std::optional<std::string> blockZeroMac(std::span<const std::uint8_t> datagram);

// What one address's answers to a broadcast block-0 read prove.
struct AddressProof {
    enum class Kind : std::uint8_t {
        Silent,    // no MAC answered from it
        One,       // one device: the MAC
        Conflict,  // more than one device answers from it: nothing may be sent there
    };
    Kind kind = Kind::Silent;
    std::vector<std::string> macs;  // every MAC heard from the address, in order of hearing

    bool operator==(const AddressProof&) const = default;
};

// macs: every MAC heard from the address (a MAC heard twice counts once);
// sameRequestDiffered: one request was answered with different bytes, which
// tells two devices even when their MACs were lost.
AddressProof proveAddress(const std::vector<std::string>& macs, bool sameRequestDiffered = false);

// Who answered a read-back: the device expected, another one, or a block
// that does not name one.
enum class ReadBackIdentity : std::uint8_t { Expected, Other, Unnamed };

// The read-back datagram's verdict on identity: Other when it is a block-0
// reply with a MAC that differs from expectedMac (compared without regard to
// case and separators), Unnamed when it is no block-0 reply. An empty
// expectedMac knows no device: every MAC is Expected.
ReadBackIdentity readBackIdentity(std::string_view expectedMac, std::span<const std::uint8_t> datagram);

// One scan's view of the network: which MACs answered from which address.
struct HeardAddress {
    std::string address;
    std::vector<std::string> macs;
};

// A MAC that answered from more than one address in one scan: a host
// answering with a device's MAC, or a device with two addresses. A change
// naming it cannot know which one it reaches.
struct MacAtSeveralAddresses {
    std::string mac;
    std::vector<std::string> addresses;  // in scan order

    bool operator==(const MacAtSeveralAddresses&) const = default;
};
std::vector<MacAtSeveralAddresses> macsAtSeveralAddresses(std::span<const HeardAddress> heard);

// Where a MAC answers in one scan.
struct MacLocation {
    enum class Kind : std::uint8_t {
        NotHeard,
        At,           // one address: where
        Ambiguous,    // several addresses: nothing may be sent to any
    };
    Kind kind = Kind::NotHeard;
    std::vector<std::string> addresses;

    bool operator==(const MacLocation&) const = default;
};
MacLocation locateMac(std::span<const HeardAddress> heard, std::string_view mac);

// One device of a plan or restore as the taken-address check sees it: where
// it answers now, and whether the run's write takes it away from there (to
// another IP, or to DHCP). A device not written, unchanged or refused stays.
struct PlannedDevice {
    std::string address;
    bool leavesAddress = false;
};

// Whether the address, held now by a device of the same run, is given up by
// it: true only when every device of the run that answers from address
// leaves it. An address no device of the run holds gives false: whoever
// holds it stays.
bool vacatedByPlan(std::span<const PlannedDevice> plan, std::string_view address);

} // namespace korvane
