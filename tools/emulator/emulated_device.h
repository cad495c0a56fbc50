#pragma once

#include "ipv4_interface.h"
#include "reply_timing.h"
#include "protocol/parameter_memory.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::emulator {

// A device whose firmware answers reads with something that is not a proper
// block reply.
enum class Malformation {
    None,
    Short,    // FE 0A and the offset, nothing more
    Header,   // a whole reply whose first byte is wrong
    Empty,    // a datagram of no bytes
    Garbage,  // random bytes of random length, never starting FE 0A
    Request,  // a read request, as another copy of the program would send
};

std::string_view malformationName(Malformation kind);
std::optional<Malformation> malformationFromName(std::string_view name);

enum class Delivery { Unicast, Broadcast };

// What became of one read request.
enum class ReplyOutcome {
    Pending,     // planned, waiting for its delay
    Sent,
    Lost,        // the network ate it
    Silent,      // the device is off the network
    OutOfRange,  // the block does not lie inside the memory
    Malformed,   // sent, but not as a block reply
    Unrouted,    // the device had no route to the asker
};
std::string_view replyOutcomeName(ReplyOutcome outcome);

struct ReplyEntry {
    std::uint16_t offset = 0;
    Delivery delivery = Delivery::Broadcast;
    ReplyOutcome outcome = ReplyOutcome::Pending;
    std::chrono::milliseconds delay{0};
    bool held = false;
    std::uint64_t order = 0;  // position among every datagram the emulator sent, from 1; 0 when not sent
};

enum class WriteResult {
    Applied,
    OutOfRange,        // reaches past the end of memory
    BroadcastIgnored,  // only the one-byte DHCP write is taken from a broadcast
    Silent,
    Lost,              // the network ate it on the way to the device
    Ignored,           // the device took it and stored nothing
};
std::string_view writeResultName(WriteResult result);

struct WriteEntry {
    std::uint16_t offset = 0;
    std::size_t size = 0;  // data bytes
    Delivery delivery = Delivery::Unicast;
    WriteResult result = WriteResult::Applied;
};

struct CommandEntry {
    std::uint8_t code = 0;
    std::uint8_t argument = 0;
    Delivery delivery = Delivery::Unicast;
};

// Where a device's replies can go: the routes of its own small IP stack.
enum class ReplyRoute {
    Link,    // straight back over its link to any asker, in its subnet or not
    Subnet,  // only to askers inside its own subnet; no gateway, no other route
    None,    // no route at all: only a broadcast read is answered, by a
             // reply to the limited broadcast address
};
std::string_view replyRouteName(ReplyRoute route);
std::optional<ReplyRoute> replyRouteFromName(std::string_view name);

// How one reply leaves the device.
enum class ReplyPath {
    ToAsker,           // to the asker's address
    LimitedBroadcast,  // to 255.255.255.255
    Nowhere,           // no route: the reply is dropped
};

struct DeviceBehaviour {
    Malformation malformation = Malformation::None;
    bool silent = false;
    ReplyTiming timing;
    std::set<std::uint16_t> lostBlocks;  // replies for these blocks never leave
    std::set<std::uint16_t> heldBlocks;  // replies for these blocks are always held back
    double writeLoss = 0.0;              // chance that a write datagram never reaches the device
    bool ignoresWrites = false;          // answers as always, stores no write
    // Goes silent for good once it has heard this many datagrams of any kind.
    std::optional<std::uint64_t> silentAfter;
    // Comes back from a reboot at the address it had, whatever its memory says.
    bool staysOnReboot = false;
    // Its first this many reboot commands are recorded and change nothing: it
    // answers right through them, as a unit whose firmware hung would.
    std::uint64_t ignoredReboots = 0;
    // Takes a reboot command without ever falling silent: it goes on
    // answering through the boot time, then takes its new address.
    bool neverPauses = false;
    ReplyRoute replyRoute = ReplyRoute::Link;
    // Its own boot time in place of the emulator's, and a random 0..jitter
    // more, drawn per reboot, so that the units of one box come back apart.
    std::optional<std::chrono::milliseconds> bootTime;
    std::chrono::milliseconds bootJitter{0};
    // Sends a gratuitous ARP once back from a boot (own links), as many
    // network stacks do when their address comes up.
    bool announcesOnBoot = false;
    // One of the units at its address that are plugged in one after another
    // (--plug-in-turn): out of its box, it knows no neighbour.
    bool pluggedInTurn = false;

    bool operator==(const DeviceBehaviour&) const = default;
};

// One reboot: where the device was and where it came back (nothing while it
// is still booting or when its memory gave no address it could take).
struct RebootEntry {
    Ipv4Interface from;
    std::optional<Ipv4Interface> to;
    bool finished = false;
    std::chrono::milliseconds bootTime{0};  // as startBoot drew it
};

struct PlannedReply {
    std::vector<std::uint8_t> datagram;
    std::chrono::milliseconds delay{0};
    std::size_t entry = 0;  // index into replies(), to report the send
};

// One emulated device: its memory, what it does with each datagram, and the
// record of everything it was asked. Knows nothing of sockets or time: the
// caller delivers datagrams and sends the planned replies.
class EmulatedDevice {
public:
    EmulatedDevice(Ipv4Interface interface, ParameterMemory memory, DeviceBehaviour behaviour, std::uint64_t seed);

    // Handles one datagram that reached the device; gives the reply to send,
    // if any. Never fails: anything unrecognised is counted and dropped.
    std::optional<PlannedReply> receive(std::span<const std::uint8_t> datagram, Delivery delivery);

    // The planned reply of that entry has gone out as the emulator's
    // order-th datagram.
    void markSent(std::size_t entry, std::uint64_t order);

    // The device had no route for the planned reply of that entry.
    void markUnrouted(std::size_t entry);

    // Where a reply to this asker goes (the asker's address in host byte
    // order), by the device's reply route and the delivery of the request.
    ReplyPath replyPath(std::uint32_t asker, Delivery delivery) const;

    void setSilent(bool silent) { behaviour_.silent = silent; }
    bool silent() const { return behaviour_.silent; }
    void setNeverPauses(bool never) { behaviour_.neverPauses = never; }

    std::array<std::uint8_t, 6> mac() const;
    // A new MAC in its memory, as another tool or a new board would give it.
    void setMac(const std::array<std::uint8_t, 6>& mac);
    // Answers at once from this place, which its memory now holds as well
    // (address and mask), as when it was set up by other means.
    void moveTo(const Ipv4Interface& place);

    // A reboot command arrived since the last call: the caller takes the
    // device off the network for its boot time, then calls finishBoot().
    bool takeRebootRequest() { return std::exchange(rebootRequested_, false); }
    bool booting() const { return booting_; }
    // Starts a boot (off the network unless it never pauses); gives how long
    // it lasts: its own boot time, or the emulator's, plus its jitter.
    std::chrono::milliseconds startBoot(std::chrono::milliseconds emulatorBootTime = std::chrono::milliseconds{0});
    // Where the device answers after booting: the address and mask in its
    // memory; its old place when DHCP is on (no DHCP server is emulated) or
    // it stays on reboot; nothing when the memory holds no address a device
    // could take (the network or broadcast address of its mask, a mask with
    // holes, 0.0.0.0, multicast).
    std::optional<Ipv4Interface> addressAfterBoot() const;
    // Back on the network at that place, or off it for good with nothing.
    void finishBoot(std::optional<Ipv4Interface> place);
    const std::vector<RebootEntry>& reboots() const { return reboots_; }
    // Came back from a reboot with no address: hears nothing any more.
    bool offNetwork() const { return lost_; }

    const Ipv4Interface& interface() const { return interface_; }
    const ParameterMemory& memory() const { return memory_; }
    const DeviceBehaviour& behaviour() const { return behaviour_; }
    const std::vector<ReplyEntry>& replies() const { return replies_; }
    const std::vector<WriteEntry>& writes() const { return writes_; }
    const std::vector<CommandEntry>& commands() const { return commands_; }
    std::size_t ignored() const { return ignored_; }
    // Datagrams that reached the device, silent or not.
    std::uint64_t heard() const { return heard_; }

private:
    std::optional<PlannedReply> answerRead(std::uint16_t offset, Delivery delivery);
    void applyWrite(std::span<const std::uint8_t> datagram, std::uint16_t offset, std::size_t size, Delivery delivery);
    std::vector<std::uint8_t> malformedReply(std::uint16_t offset, const std::vector<std::uint8_t>& proper);

    Ipv4Interface interface_;
    ParameterMemory memory_;
    DeviceBehaviour behaviour_;
    std::mt19937_64 random_;
    // Write losses draw from a stream of their own, so that writes do not
    // shift the pattern of reply losses.
    std::mt19937_64 writeRandom_;
    std::mt19937_64 bootRandom_;
    std::vector<ReplyEntry> replies_;
    std::vector<WriteEntry> writes_;
    std::vector<CommandEntry> commands_;
    std::vector<RebootEntry> reboots_;
    std::size_t ignored_ = 0;
    std::uint64_t heard_ = 0;
    bool rebootRequested_ = false;
    std::uint64_t rebootsIgnored_ = 0;
    bool booting_ = false;
    bool lost_ = false;  // came back from a reboot with no address
};

} // namespace korvane::emulator
