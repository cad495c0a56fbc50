/*
 * Decides what one emulated device does with a datagram and records it. receive() tries the
 * datagram as a read, a write and then a command; only a read can yield a reply, which the caller
 * sends after its delay and reports through markSent() or markUnrouted() by its index in the reply
 * log. That log only grows, so an index stays good. A reboot command merely raises a flag: the
 * caller fetches it with takeRebootRequest(), then calls startBoot(), addressAfterBoot() and
 * finishBoot(). Address, mask, MAC and DHCP setting live in the parameter memory, so writes can
 * change them.
 */
#include "emulated_device.h"

#include "protocol/address_change.h"
#include "protocol/block_reply.h"
#include "protocol/command_request.h"
#include "protocol/memory_map.h"
#include "protocol/read_block_request.h"
#include "protocol/write_block_request.h"

#include <algorithm>
#include <array>
#include <utility>

namespace korvane::emulator {

namespace {

// Serves both directions of the lookup. A new kind needs a row here, or malformationName() gives
// "none" for it.
constexpr std::array<std::pair<Malformation, std::string_view>, 6> kMalformationNames{{
    {Malformation::None, "none"},
    {Malformation::Short, "short"},
    {Malformation::Header, "header"},
    {Malformation::Empty, "empty"},
    {Malformation::Garbage, "garbage"},
    {Malformation::Request, "request"},
}};

} // namespace

std::string_view malformationName(Malformation kind)
{
    for (const auto& [value, name] : kMalformationNames)
        if (value == kind)
            return name;
    return "none";
}

// The match is exact, case included; an unknown name gives nothing rather than None, so the caller
// can tell the two apart.
std::optional<Malformation> malformationFromName(std::string_view name)
{
    for (const auto& [value, known] : kMalformationNames)
        if (known == name)
            return value;
    return std::nullopt;
}

std::string_view replyOutcomeName(ReplyOutcome outcome)
{
    // Without a default case the compiler can warn when a new outcome has no name; the return
    // below the switch is for values outside the enum.
    switch (outcome) {
    case ReplyOutcome::Pending: return "pending";
    case ReplyOutcome::Sent: return "sent";
    case ReplyOutcome::Lost: return "lost";
    case ReplyOutcome::Silent: return "silent";
    case ReplyOutcome::OutOfRange: return "out-of-range";
    case ReplyOutcome::Malformed: return "malformed";
    case ReplyOutcome::Unrouted: return "unrouted";
    }
    return "pending";
}

std::string_view writeResultName(WriteResult result)
{
    switch (result) {
    case WriteResult::Applied: return "applied";
    case WriteResult::OutOfRange: return "out-of-range";
    case WriteResult::BroadcastIgnored: return "broadcast-ignored";
    case WriteResult::Silent: return "silent";
    case WriteResult::Lost: return "lost";
    case WriteResult::Ignored: return "ignored";
    }
    return "applied";
}

namespace {

constexpr std::array<std::pair<ReplyRoute, std::string_view>, 3> kReplyRouteNames{{
    {ReplyRoute::Link, "link"},
    {ReplyRoute::Subnet, "subnet"},
    {ReplyRoute::None, "none"},
}};

} // namespace

std::string_view replyRouteName(ReplyRoute route)
{
    for (const auto& [value, name] : kReplyRouteNames)
        if (value == route)
            return name;
    return "link";
}

std::optional<ReplyRoute> replyRouteFromName(std::string_view name)
{
    for (const auto& [value, known] : kReplyRouteNames)
        if (known == name)
            return value;
    return std::nullopt;
}

namespace {

constexpr std::uint8_t kRebootCode = 0;

} // namespace

namespace {

// Packs the first six bytes of memory into the low 48 bits, first byte highest: 02 00 00 00 00 05
// gives 0x020000000005.
std::uint64_t macNumber(const ParameterMemory& memory)
{
    std::uint64_t number = 0;
    for (const auto byte : memory.bytes().first<kMacSize>())
        number = number << 8 | byte;
    return number;
}

// Stores the value high byte first, the order in which addressAfterBoot() reads it back:
// 0xC0A80114 is stored as C0 A8 01 14.
void putNumber(ParameterMemory& memory, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        memory.bytes()[offset + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

} // namespace

// The three generators get different seeds from the same number, and unsigned wrap-around in the
// products is harmless. The memory parameter is copied, not moved from, because the last seed
// still reads the MAC out of it.
EmulatedDevice::EmulatedDevice(Ipv4Interface interface, ParameterMemory memory, DeviceBehaviour behaviour, std::uint64_t seed)
    : interface_(interface)
    , memory_(memory)
    , behaviour_(std::move(behaviour))
    // Each device draws from its own stream, so one device's losses do not
    // shift another's when the requests reach them in a different order.
    , random_(seed * 0x9E3779B97F4A7C15ull + interface.address)
    , writeRandom_((seed + 1) * 0xC2B2AE3D27D4EB4Full ^ interface.address)
    // Seeded by the MAC as well, so units of one box on one address boot apart.
    , bootRandom_((seed + 2) * 0x165667B19E3779F9ull ^ interface.address ^ macNumber(memory))
{
}

std::optional<PlannedReply> EmulatedDevice::receive(std::span<const std::uint8_t> datagram, Delivery delivery)
{
    // Tested before counting: with silentAfter at 3, three datagrams are handled and the fourth
    // finds the device silent. As the count then moves past 3, this happens once, and a later
    // setSilent(false) is not undone.
    if (behaviour_.silentAfter && heard_ == *behaviour_.silentAfter)
        behaviour_.silent = true;
    ++heard_;
    // Booting or lost, the device hears nothing: only the count above shows
    // that a datagram reached its address.
    if ((booting_ || lost_) && !behaviour_.silent) {
        // A silent device does not take this exit even while booting, so its reads and writes are
        // still logged as silent and still use up their random draws.
        ++ignored_;
        return std::nullopt;
    }

    if (const auto offset = decodeReadBlockRequest(datagram))
        return answerRead(*offset, delivery);

    // A write is never answered; whether it was stored shows only in the write log or when the
    // block is read back.
    if (const auto write = decodeWriteBlockRequest(datagram)) {
        applyWrite(datagram, write->offset, write->data.size(), delivery);
        return std::nullopt;
    }

    if (const auto command = decodeCommandRequest(datagram)) {
        if (behaviour_.silent)
            ++ignored_;
        else
            commands_.push_back(CommandEntry{command->code, command->argument, delivery});
        // With ignoredReboots at 2, the first two reboot commands are only counted and the third
        // raises the flag. Several commands before the caller takes the flag make one reboot.
        if (!behaviour_.silent && command->code == kRebootCode) {
            if (rebootsIgnored_ < behaviour_.ignoredReboots)
                ++rebootsIgnored_;
            else
                rebootRequested_ = true;
        }
        return std::nullopt;
    }

    ++ignored_;
    return std::nullopt;
}

std::optional<PlannedReply> EmulatedDevice::answerRead(std::uint16_t offset, Delivery delivery)
{
    // Draw all three chances on every request, answered or not, so that the
    // pattern of losses depends only on the order of the requests.
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const double lossDraw = chance(random_);
    const double reorderDraw = chance(random_);
    const auto jitterRange = behaviour_.timing.jitter.count();
    // The upper bound is included, and a negative jitter is raised to 0 because the distribution
    // needs a range that does not run backwards.
    const auto jitter = std::uniform_int_distribution<long long>(0, std::max<long long>(0, jitterRange))(random_);

    ReplyEntry entry{offset, delivery};
    // The first reason that fits is the one recorded, so a block outside the memory counts as out
    // of range even if it is also listed as lost. Draws lie from 0 up to but not including 1: a
    // loss of 0 drops nothing by chance, a loss of 1 everything.
    const auto block = memory_.readBlock(offset);
    if (behaviour_.silent)
        entry.outcome = ReplyOutcome::Silent;
    else if (!block)
        entry.outcome = ReplyOutcome::OutOfRange;
    else if (behaviour_.lostBlocks.contains(offset) || lossDraw < behaviour_.timing.loss)
        entry.outcome = ReplyOutcome::Lost;

    // Anything but Pending is final here: it is logged, and there is nothing to send.
    if (entry.outcome != ReplyOutcome::Pending) {
        replies_.push_back(entry);
        return std::nullopt;
    }

    entry.held = behaviour_.heldBlocks.contains(offset) || reorderDraw < behaviour_.timing.reorder;
    // With a delay of 20 ms, a jitter draw of 5 and a hold of 100, a held reply waits 125 ms and
    // another 25 ms.
    entry.delay = behaviour_.timing.delay + std::chrono::milliseconds(jitter) + (entry.held ? behaviour_.timing.hold : std::chrono::milliseconds{0});

    const auto proper = encodeBlockReply(offset, block->data);
    // A vector, because a malformed reply can have another length than a proper one.
    std::vector<std::uint8_t> datagram(proper.begin(), proper.end());
    if (behaviour_.malformation != Malformation::None)
        datagram = malformedReply(offset, datagram);

    replies_.push_back(entry);
    // The index names the entry just added, so the push must come first.
    return PlannedReply{std::move(datagram), entry.delay, replies_.size() - 1};
}

std::vector<std::uint8_t> EmulatedDevice::malformedReply(std::uint16_t offset, const std::vector<std::uint8_t>& proper)
{
    switch (behaviour_.malformation) {
    case Malformation::None:
        return proper;
    case Malformation::Short:
        return {proper.begin(), proper.begin() + 4};
    case Malformation::Header: {
        auto datagram = proper;
        datagram[0] = 0xEF;
        return datagram;
    }
    case Malformation::Empty:
        return {};
    case Malformation::Garbage: {
        // At least one byte, so that the check of the first byte below has something to look at.
        std::vector<std::uint8_t> datagram(std::uniform_int_distribution<std::size_t>(1, 40)(random_));
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& b : datagram)
            b = static_cast<std::uint8_t>(byte(random_));
        // Random bytes could start like a device's reply by chance; changing the first one rules
        // that out.
        if (datagram[0] == kFromDevice)
            datagram[0] = 0x00;
        return datagram;
    }
    case Malformation::Request: {
        const auto request = encodeReadBlockRequest(offset);
        return {request.begin(), request.end()};
    }
    }
    return proper;
}

void EmulatedDevice::applyWrite(std::span<const std::uint8_t> datagram, std::uint16_t offset, std::size_t size, Delivery delivery)
{
    WriteEntry entry{offset, size, delivery};
    // Judged by offset and size alone, whatever value is written.
    const bool dhcpOn = offset == kDhcpOffset && size == 1;
    // Drawn on every write, so the pattern of losses depends only on the order of the writes.
    const double lossDraw = std::uniform_real_distribution<double>(0.0, 1.0)(writeRandom_);
    // Memory is touched only in the last test, so a write stopped by an earlier one changes
    // nothing. The entry starts as Applied and keeps that when no test fits. Loss comes before the
    // broadcast rule: a broadcast that is lost is logged as Lost.
    if (behaviour_.silent)
        entry.result = WriteResult::Silent;
    else if (lossDraw < behaviour_.writeLoss)
        entry.result = WriteResult::Lost;
    else if (delivery == Delivery::Broadcast && !dhcpOn)
        entry.result = WriteResult::BroadcastIgnored;
    else if (behaviour_.ignoresWrites)
        entry.result = WriteResult::Ignored;
    else if (!memory_.applyWrite(datagram))
        entry.result = WriteResult::OutOfRange;
    writes_.push_back(entry);
}

std::chrono::milliseconds EmulatedDevice::startBoot(std::chrono::milliseconds emulatorBootTime)
{
    // A device that never pauses stays out of the booting state and keeps answering, yet its boot
    // is timed and logged like any other.
    booting_ = !behaviour_.neverPauses;
    const auto jitter = std::uniform_int_distribution<long long>(0, std::max<long long>(0, behaviour_.bootJitter.count()))(bootRandom_);
    // The device's own boot time replaces the emulator's: 3000 ms of its own plus a jitter draw of
    // 200 gives 3200.
    const auto bootTime = behaviour_.bootTime.value_or(emulatorBootTime) + std::chrono::milliseconds(jitter);
    // finishBoot() completes the last entry, so one boot must be finished before the next is
    // started.
    reboots_.push_back(RebootEntry{interface_, std::nullopt, false, bootTime});
    return bootTime;
}

ReplyPath EmulatedDevice::replyPath(std::uint32_t asker, Delivery delivery) const
{
    switch (behaviour_.replyRoute) {
    case ReplyRoute::Link:
        return ReplyPath::ToAsker;
    case ReplyRoute::Subnet:
        return (asker & interface_.netmask()) == interface_.network() ? ReplyPath::ToAsker : ReplyPath::Nowhere;
    case ReplyRoute::None:
        return delivery == Delivery::Broadcast ? ReplyPath::LimitedBroadcast : ReplyPath::Nowhere;
    }
    return ReplyPath::ToAsker;
}

std::array<std::uint8_t, 6> EmulatedDevice::mac() const
{
    std::array<std::uint8_t, 6> mac{};
    std::copy_n(memory_.bytes().begin() + kMacOffset, mac.size(), mac.begin());
    return mac;
}

void EmulatedDevice::setMac(const std::array<std::uint8_t, 6>& mac)
{
    std::copy(mac.begin(), mac.end(), memory_.bytes().begin() + kMacOffset);
}

void EmulatedDevice::moveTo(const Ipv4Interface& place)
{
    // Memory and the live interface change together; with memory left behind, the next reboot
    // could take the device back to its old address. The four bytes between address and mask stay
    // as they are.
    putNumber(memory_, kAddressesOffset, place.address);
    putNumber(memory_, kAddressesOffset + 8, place.netmask());
    interface_ = place;
}

std::optional<Ipv4Interface> EmulatedDevice::addressAfterBoot() const
{
    const auto bytes = memory_.bytes();
    if (behaviour_.staysOnReboot || bytes[kDhcpOffset] != 0)
        return interface_;
    const auto number = [&](std::size_t offset) {
        // Widened before the shift, since a byte of 0x80 or more shifted by 24 would not fit a
        // signed int.
        return std::uint32_t{bytes[offset]} << 24 | std::uint32_t{bytes[offset + 1]} << 16
             | std::uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
    };
    const std::uint32_t address = number(kAddressesOffset);
    const auto prefix = maskPrefix(Ipv4::fromNumber(number(kAddressesOffset + 8)));
    // A /31 or /32 network has no broadcast address of its own to hear reads on.
    if (!prefix || *prefix < 1 || *prefix > 30)
        return std::nullopt;
    const Ipv4Interface place{address, *prefix};
    const std::uint32_t first = address >> 24;
    if (first == 0 || first >= 224 || address == place.network() || address == place.broadcast())
        return std::nullopt;
    return place;
}

void EmulatedDevice::finishBoot(std::optional<Ipv4Interface> place)
{
    booting_ = false;
    // With no place, interface_ keeps the old address and only lost_ tells that the device is
    // gone. The log shows it as finished with an empty destination, unlike a boot still running.
    lost_ = !place;
    if (place)
        interface_ = *place;
    if (!reboots_.empty()) {
        reboots_.back().to = place;
        reboots_.back().finished = true;
    }
}

void EmulatedDevice::markUnrouted(std::size_t entry)
{
    // An index past the end of the log is ignored.
    if (entry < replies_.size())
        replies_[entry].outcome = ReplyOutcome::Unrouted;
}

void EmulatedDevice::markSent(std::size_t entry, std::uint64_t order)
{
    if (entry >= replies_.size())
        return;
    auto& reply = replies_[entry];
    reply.order = order;
    // The reply leaves Pending only now, when it has really gone out, and gets its place among all
    // datagrams sent.
    reply.outcome = behaviour_.malformation == Malformation::None ? ReplyOutcome::Sent : ReplyOutcome::Malformed;
}

} // namespace korvane::emulator
