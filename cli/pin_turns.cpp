#include "pin_turns.h"

#include "platform/byte_array_bridge.h"
#include "platform/datagram_batch.h"
#include "platform/device_link.h"
#include "protocol/block_reply.h"
#include "protocol/read_block_request.h"

#include <utility>

namespace korvane {

// One unit's view of the link: its sends to the shared address wait their
// turn, and it hears only its own replies from there.
class PinTurns::UnitLink : public DeviceLink {
public:
    UnitLink(PinTurns& turns, QString mac) : turns_(turns), mac_(std::move(mac)) {}

    const QString& mac() const { return mac_; }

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

private:
    PinTurns& turns_;
    QString mac_;
};

PinTurns::PinTurns(DeviceLink& link, QString address, Pin pin, QObject* parent)
    : QObject(parent), link_(link), address_(std::move(address)), pin_(std::move(pin)), hold_(this)
{
    hold_.setSingleShot(true);
    hold_.setTimerType(Qt::PreciseTimer);
    connect(&hold_, &QTimer::timeout, this, [this] {
        ++repliesMissed_;
        release();
    });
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
    holder_ = nullptr;
    // Never sent unpinned: they would reach whichever unit answers the address.
    turns_.clear();
}

void PinTurns::send(UnitLink& unit, const QString& address, const QByteArray& datagram)
{
    if (ended_ || address != address_) {
        link_.send(address, datagram);
        return;
    }
    if (unpinnable_.contains(unit.mac()))
        return;
    turns_.push_back({&unit, datagram, decodeReadBlockRequest(asBytes(datagram))});
    serve();
}

void PinTurns::broadcast(const QByteArray& datagram)
{
    const auto now = std::chrono::steady_clock::now();
    if (datagram == lastBroadcast_ && now - lastBroadcastAt_ < kBroadcastShare)
        return;
    lastBroadcast_ = datagram;
    lastBroadcastAt_ = now;
    link_.broadcast(datagram);
}

void PinTurns::serve()
{
    // A link may answer within the send; its reply serves the next turn from here.
    if (serving_)
        return;
    serving_ = true;
    while (!holder_ && !turns_.empty() && !ended_) {
        Turn turn = std::move(turns_.front());
        turns_.pop_front();
        const QString& mac = turn.unit->mac();
        if (unpinnable_.contains(mac))
            continue;
        if (pinnedTo_ != turn.unit) {
            if (const auto failure = pin_(mac)) {
                // Sent now it would reach whichever unit the entry points at.
                pinnedTo_ = nullptr;
                unpinnable_.insert(mac);
                emit pinFailed(mac, *failure);
                continue;
            }
            pinnedTo_ = turn.unit;
        }
        if (turn.awaitedBlock) {
            holder_ = turn.unit;
            awaitedBlock_ = *turn.awaitedBlock;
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

void PinTurns::onDatagrams(const DatagramBatch& batch)
{
    DatagramBatch everyone;
    DatagramBatch holders;
    bool answered = false;
    const auto datagrams = batch.datagrams();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        const QString& source = batch.source(i);
        if (source != address_ || ended_) {
            everyone.append(source, datagrams[i].source, datagrams[i].bytes);
            continue;
        }
        if (!holder_ || answered)
            continue;
        const auto parsed = parseBlockReply(datagrams[i].bytes);
        const auto* reply = std::get_if<BlockReply>(&parsed);
        if (!reply || reply->offset != awaitedBlock_)
            continue;
        holders.append(source, datagrams[i].source, datagrams[i].bytes);
        answered = true;
    }
    if (!everyone.empty())
        for (const auto& unit : units_)
            unit->hand(everyone);
    if (!answered)
        return;
    UnitLink* holder = std::exchange(holder_, nullptr);
    hold_.stop();
    holder->hand(holders);
    serve();
}

} // namespace korvane
