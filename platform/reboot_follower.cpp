#include "reboot_follower.h"

#include "platform/byte_array_bridge.h"
#include "platform/datagram_sequence.h"
#include "platform/device_link.h"
#include "protocol/command_request.h"
#include "protocol/read_block_request.h"

#include <vector>

namespace korvane {

namespace {

// Fine enough against one-second polls, coarse enough to cost nothing.
constexpr std::chrono::milliseconds kTick{50};

QByteArray blockZeroRequest()
{
    return toByteArray(encodeReadBlockRequest(0));
}

} // namespace

RebootFollower::RebootFollower(DeviceLink& link, Timing timing, QObject* parent)
    : QObject(parent), link_(link), timing_(timing), tick_(this)
{
    qRegisterMetaType<korvane::RebootVerdict>();
    tick_.setInterval(kTick);
    connect(&tick_, &QTimer::timeout, this, &RebootFollower::onTick);
    connect(&link_, &DeviceLink::datagramReceived, this, &RebootFollower::onDatagram);
}

RebootFollower::~RebootFollower() = default;

quint64 RebootFollower::follow(const QString& device, const QString& mac, const WriteParameters& written,
                               const std::optional<QString>& expectedAt)
{
    const quint64 id = nextId_++;
    const auto now = Clock::now();
    std::optional<std::string> expected;
    if (expectedAt)
        expected = expectedAt->toStdString();
    jobs_.emplace(id, Job{device, RebootFollow(mac.toStdString(), written, expected), now + timing_.poll,
                          now + timing_.wait, nullptr});
    link_.send(device, toByteArray(encodeCommandRequest(CommandCode::Reboot)));
    if (!tick_.isActive())
        tick_.start();
    return id;
}

void RebootFollower::onDatagram(const QString& source, const QByteArray& datagram)
{
    std::vector<quint64> complete;
    std::vector<quint64> seen;
    for (auto& [id, job] : jobs_) {
        const bool seenBefore = job.follow.seenAt().has_value();
        job.follow.receive(source.toStdString(), asBytes(datagram));
        if (job.follow.isComplete())
            complete.push_back(id);
        else if (!seenBefore && job.follow.seenAt())
            seen.push_back(id);
    }
    // Sends and finishes after the loop: a link may answer a send at once.
    for (const quint64 id : seen)
        if (const auto found = jobs_.find(id); found != jobs_.end())
            readBack(found->second);
    for (const quint64 id : complete)
        finish(id);
}

void RebootFollower::readBack(Job& job)
{
    if (job.readBack && !job.readBack->isFinished())
        return;
    QList<OutgoingDatagram> datagrams;
    const QString at = QString::fromStdString(*job.follow.seenAt());
    for (const std::uint16_t offset : job.follow.missingOffsets())
        datagrams.append({at, toByteArray(encodeReadBlockRequest(offset))});
    if (job.readBack)
        job.readBack->deleteLater();
    job.readBack = new DatagramSequence(link_, datagrams, timing_.readInterval, this);
    job.readBack->start();
}

void RebootFollower::onTick()
{
    const auto now = Clock::now();
    std::vector<quint64> overdue;
    bool broadcastDue = false;
    std::vector<std::pair<QString, quint64>> polls;
    std::vector<quint64> readBacks;
    for (auto& [id, job] : jobs_) {
        if (now >= job.giveUp) {
            overdue.push_back(id);
            continue;
        }
        if (now < job.nextPoll)
            continue;
        job.nextPoll = now + timing_.poll;
        if (job.follow.seenAt()) {
            readBacks.push_back(id);
            continue;
        }
        broadcastDue = true;
        if (const auto& expected = job.follow.expectedAt())
            polls.emplace_back(QString::fromStdString(*expected), id);
    }
    for (const auto& [address, id] : polls)
        if (jobs_.contains(id))
            link_.send(address, blockZeroRequest());
    for (const quint64 id : readBacks)
        if (const auto found = jobs_.find(id); found != jobs_.end())
            readBack(found->second);
    // One broadcast serves every device being looked for; half a poll keeps
    // devices whose polls fall close together from doubling it.
    if (broadcastDue && (!lastBroadcast_ || now - *lastBroadcast_ >= timing_.poll / 2)) {
        lastBroadcast_ = now;
        link_.broadcast(blockZeroRequest());
    }
    for (const quint64 id : overdue)
        finish(id);
}

void RebootFollower::finish(quint64 id)
{
    const auto found = jobs_.find(id);
    if (found == jobs_.end())
        return;
    const QString device = found->second.device;
    const RebootVerdict verdict = found->second.follow.verdict();
    // A read-back sequence may be inside its own timer's signal.
    if (found->second.readBack)
        found->second.readBack->deleteLater();
    jobs_.erase(found);
    if (jobs_.empty())
        tick_.stop();
    emit finished(id, device, verdict);
}

} // namespace korvane
