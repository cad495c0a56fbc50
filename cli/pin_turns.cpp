#include "pin_turns.h"

#include "platform/byte_array_bridge.h"
#include "platform/datagram_batch.h"
#include "platform/device_link.h"
#include "protocol/block_reply.h"
#include "protocol/mac.h"
#include "protocol/memory_map.h"
#include "protocol/read_block_request.h"

#include <algorithm>
#include <map>
#include <utility>

namespace korvane {

// One unit's view of the link: its sends to the shared address wait their
// turn, and it hears only its own replies from there.
class PinTurns::UnitLink : public DeviceLink {
public:
    UnitLink(PinTurns& turns, QString mac) : turns_(turns), mac_(std::move(mac)), parsed_(Mac::parse(mac_.toStdString())) {}

    const QString& mac() const { return mac_; }
    bool is(const Mac& mac) const { return parsed_ == mac; }

    void bind() override { turns_.link_.bind(); }
    void send(const QString& address, const QByteArray& datagram) override { turns_.send(*this, address, datagram); }
    void broadcast(const QByteArray& datagram) override { turns_.broadcast(datagram); }
    std::optional<OutsideAdapter> outsideAdapter(const QString& address) const override
    {
        return turns_.link_.outsideAdapter(address);
    }

    void hand(const DatagramBatch& batch) { deliver(batch); }
    void tellSendFailed(const QString& destination, const QString& reason) { emit sendFailed(destination, reason); }
    void tellBindFailed(const QString& reason) { emit bindFailed(reason); }

    std::deque<Turn> waiting;
    bool unpinnable = false;  // nothing of it is sent any more

private:
    PinTurns& turns_;
    QString mac_;
    std::optional<Mac> parsed_;
};

PinTurns::PinTurns(DeviceLink& link, QString address, Pin pin, QObject* parent)
    : QObject(parent), link_(link), address_(std::move(address)), pin_(std::move(pin)), hold_(this), blocked_(this)
{
    hold_.setSingleShot(true);
    hold_.setTimerType(Qt::PreciseTimer);
    connect(&hold_, &QTimer::timeout, this, [this] {
        ++repliesMissed_;
        if (holder_)
            misses_.push_back({holder_, heldFor_, Clock::now() + kLateWindow});
        release();
    });
    blocked_.setSingleShot(true);
    connect(&blocked_, &QTimer::timeout, this, &PinTurns::serve);
    connect(&link_, &DeviceLink::datagramsReceived, this, &PinTurns::onDatagrams);
    connect(&link_, &DeviceLink::sendFailed, this, [this](const QString& destination, const QString& reason) {
        for (const auto& unit : units_)
            unit->tellSendFailed(destination, reason);
    });
    connect(&link_, &DeviceLink::bindFailed, this, [this](const QString& reason) {
        for (const auto& unit : units_)
            unit->tellBindFailed(reason);
    });
}

PinTurns::~PinTurns() = default;

DeviceLink& PinTurns::unitLink(const QString& mac)
{
    for (const auto& unit : units_)
        if (unit->mac() == mac)
            return *unit;
    return *units_.emplace_back(std::make_unique<UnitLink>(*this, mac));
}

void PinTurns::end()
{
    ended_ = true;
    hold_.stop();
    blocked_.stop();
    holder_ = nullptr;
    // Never sent unpinned: they would reach whichever unit answers the address.
    for (UnitLink* unit : ready_)
        unit->waiting.clear();
    ready_.clear();
}

void PinTurns::send(UnitLink& unit, const QString& address, const QByteArray& datagram)
{
    if (ended_ || address != address_) {
        link_.send(address, datagram);
        return;
    }
    if (unit.unpinnable)
        return;
    // Asked again before the first one left: one copy serves.
    if (std::any_of(unit.waiting.begin(), unit.waiting.end(), [&](const Turn& turn) { return turn.datagram == datagram; }))
        return;
    if (unit.waiting.empty())
        ready_.push_back(&unit);
    std::optional<quint16> block = decodeReadBlockRequest(asBytes(datagram));
    unit.waiting.push_back({datagram, block && *block != kSettingsOffset ? block : std::nullopt});
    serve();
}

void PinTurns::broadcast(const QByteArray& datagram)
{
    const auto now = Clock::now();
    if (datagram == lastBroadcast_ && now - lastBroadcastAt_ < kBroadcastShare)
        return;
    lastBroadcast_ = datagram;
    lastBroadcastAt_ = now;
    link_.broadcast(datagram);
}

bool PinTurns::mayGo(const UnitLink& unit) const
{
    const Turn& turn = unit.waiting.front();
    if (!turn.heldFor)
        return true;
    // Its reply could not be told from the late one another unit still expects.
    return std::none_of(misses_.begin(), misses_.end(),
                        [&](const Miss& miss) { return miss.block == *turn.heldFor && miss.unit != &unit; });
}

void PinTurns::serve()
{
    // A link may answer within the send; its reply serves the next turn from here.
    if (serving_)
        return;
    serving_ = true;
    while (!holder_ && !ready_.empty() && !ended_) {
        const auto now = Clock::now();
        std::erase_if(misses_, [now](const Miss& miss) { return miss.until <= now; });
        const auto next = std::find_if(ready_.begin(), ready_.end(), [this](const UnitLink* unit) { return mayGo(*unit); });
        if (next == ready_.end()) {
            const auto earliest = std::min_element(misses_.begin(), misses_.end(),
                                                   [](const Miss& a, const Miss& b) { return a.until < b.until; });
            blocked_.start(std::chrono::ceil<std::chrono::milliseconds>(earliest->until - now));
            break;
        }
        UnitLink* unit = *next;
        ready_.erase(next);
        Turn turn = std::move(unit->waiting.front());
        unit->waiting.pop_front();
        if (!unit->waiting.empty())
            ready_.push_back(unit);
        const QString& mac = unit->mac();
        if (pinnedTo_ != unit) {
            if (const auto failure = pin_(mac)) {
                // Sent now it would reach whichever unit the entry points at.
                pinnedTo_ = nullptr;
                unit->unpinnable = true;
                unit->waiting.clear();
                ready_.erase(std::remove(ready_.begin(), ready_.end(), unit), ready_.end());
                emit pinFailed(mac, *failure);
                continue;
            }
            pinnedTo_ = unit;
        }
        if (turn.heldFor) {
            holder_ = unit;
            heldFor_ = *turn.heldFor;
            hold_.start(kHold);
        }
        ++turnsTaken_;
        link_.send(address_, turn.datagram);
    }
    serving_ = false;
}

void PinTurns::release()
{
    hold_.stop();
    holder_ = nullptr;
    serve();
}

PinTurns::UnitLink* PinTurns::ownerOf(const BlockReply& reply)
{
    const quint16 block = reply.offset;
    if (block == kSettingsOffset) {
        const Mac mac = Mac::fromBytes(std::span(reply.data).subspan<kMacOffset, kMacSize>());
        const auto unit = std::find_if(units_.begin(), units_.end(), [&](const auto& u) { return u->is(mac); });
        return unit == units_.end() ? nullptr : unit->get();
    }
    if (holder_ && heldFor_ == block)
        return holder_;
    // Late, and only one unit waits for that block.
    const auto now = Clock::now();
    UnitLink* owner = nullptr;
    for (auto miss = misses_.begin(); miss != misses_.end(); ++miss) {
        if (miss->block != block || miss->until <= now)
            continue;
        if (owner && owner != miss->unit)
            return nullptr;
        owner = miss->unit;
    }
    std::erase_if(misses_, [&](const Miss& miss) { return miss.unit == owner && miss.block == block; });
    return owner;
}

void PinTurns::onDatagrams(const DatagramBatch& batch)
{
    DatagramBatch everyone;
    std::map<UnitLink*, DatagramBatch> owned;
    bool answered = false;
    const auto datagrams = batch.datagrams();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const QString& source = batch.source(i);
        if (source != address_ || ended_) {
            everyone.append(source, datagrams[i].source, datagrams[i].bytes);
            continue;
        }
        const auto parsed = parseBlockReply(datagrams[i].bytes);
        const auto* reply = std::get_if<BlockReply>(&parsed);
        UnitLink* owner = reply ? ownerOf(*reply) : nullptr;
        if (!owner)
            continue;
        owned[owner].append(source, datagrams[i].source, datagrams[i].bytes);
        if (owner == holder_ && reply->offset == heldFor_)
            answered = true;
    }
    if (answered) {
        holder_ = nullptr;
        hold_.stop();
    }
    if (!everyone.empty())
        for (const auto& unit : units_)
            unit->hand(everyone);
    for (auto& [unit, mine] : owned)
        unit->hand(mine);
    // A reply answered the read out, or one late: the next turns may go.
    if (!owned.empty())
        serve();
}

} // namespace korvane
