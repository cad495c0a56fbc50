#include "reboot_follower.h"

#include "platform/byte_array_bridge.h"
#include "platform/change_log.h"
#include "platform/datagram_sequence.h"
#include "platform/device_link.h"
#include "protocol/command_request.h"
#include "protocol/read_block_request.h"

#include <utility>
#include <vector>

namespace korvane {

namespace {

// Fine enough against the polls for the pause, coarse enough to cost nothing.
constexpr std::chrono::milliseconds kTick{25};

RebootFollow::Elapsed since(SteadyClock::time_point start, SteadyClock::time_point now)
{
    return std::chrono::duration_cast<RebootFollow::Elapsed>(now - start);
}

QByteArray blockZeroRequest()
{
    return toByteArray(encodeReadBlockRequest(0));
}

} // namespace

RebootFollower::RebootFollower(DeviceLink& link, Timing timing, QObject* parent)
    : QObject(parent), link_(link), timing_(timing), tick_(this)
{
    // Lets finished() carry the verdict through a queued connection too.
    qRegisterMetaType<korvane::RebootVerdict>();
    tick_.setInterval(kTick);
    connect(&tick_, &QTimer::timeout, this, &RebootFollower::onTick);
    connect(&link_, &DeviceLink::datagramReceived, this, &RebootFollower::onDatagram);
}

RebootFollower::~RebootFollower() = default;

quint64 RebootFollower::follow(const QString& device, const QString& mac, const std::optional<Settings>& written,
                               const std::optional<QString>& expectedAt)
{
    const auto now = SteadyClock::now();
    std::optional<std::string> expected;
    if (expectedAt)
        expected = expectedAt->toStdString();
    const quint64 id = jobs_.add(device, Following{RebootFollow(mac.toStdString(), written, expected, timing_.pace), now,
                                                   now + timing_.silencePoll, now + timing_.wait, nullptr});
    sendCommand(device, mac);
    if (!tick_.isActive())
        tick_.start();
    return id;
}

bool RebootFollower::fellSilent(quint64 id) const
{
    const auto* job = jobs_.find(id);
    return job && job->work.follow.fellSilent();
}

void RebootFollower::sendCommand(const QString& device, const QString& mac)
{
    link_.send(device, toByteArray(encodeCommandRequest(CommandCode::Reboot)));
    if (log_)
        log_->recordCommand(QStringLiteral("reboot"), device, mac);
}

void RebootFollower::onDatagram(const QString& source, const QByteArray& datagram)
{
    const auto now = SteadyClock::now();
    std::vector<quint64> complete;
    std::vector<quint64> seen;
    for (auto& [id, job] : jobs_) {
        RebootFollow& follow = job.work.follow;
        const bool seenBefore = follow.seenAt().has_value();
        follow.receive(source.toStdString(), asBytes(datagram), since(job.work.started, now));
        if (follow.isComplete())
            complete.push_back(id);
        else if (!seenBefore && follow.seenAt())
            seen.push_back(id);
    }
    // Sends and finishes after the loop: a link may answer a send at once.
    for (const quint64 id : seen)
        if (auto* job = jobs_.find(id))
            readBack(*job);
    for (const quint64 id : complete)
        finish(id);
}

// Needs seenAt() to be set, which both callers check. A sequence still sending is left to finish,
// so slow replies don't pile up overlapping requests.
void RebootFollower::readBack(Jobs::Job& job)
{
    Following& following = job.work;
    if (following.readBack && !following.readBack->isFinished())
        return;
    QList<OutgoingDatagram> datagrams;
    const QString at = QString::fromStdString(*following.follow.seenAt());
    for (const std::uint16_t offset : following.follow.missingOffsets())
        datagrams.append({at, toByteArray(encodeReadBlockRequest(offset))});
    if (following.readBack)
        following.readBack->deleteLater();
    following.readBack = new DatagramSequence(link_, datagrams, timing_.readInterval, this);
    following.readBack->start();
}

void RebootFollower::onTick()
{
    const auto now = SteadyClock::now();
    std::vector<quint64> overdue;
    bool broadcastDue = false;
    std::vector<std::pair<QString, quint64>> polls;
    std::vector<std::pair<QString, QString>> commands;  // device, MAC
    std::vector<quint64> readBacks;
    std::vector<quint64> silent;
    for (auto& [id, job] : jobs_) {
        Following& following = job.work;
        const RebootStep step = following.follow.step(since(following.started, now));
        if (following.follow.fellSilent() && !std::exchange(following.silenceSaid, true))
            silent.push_back(id);
        if (now >= following.giveUp || step == RebootStep::GiveUp) {
            overdue.push_back(id);
            continue;
        }
        if (step == RebootStep::SendCommand)
            commands.emplace_back(job.device, QString::fromStdString(following.follow.mac()));
        if (now < following.nextPoll)
            continue;
        // Until it falls silent the device is where it was, and watched closely.
        if (!following.follow.fellSilent()) {
            following.nextPoll = now + timing_.silencePoll;
            polls.emplace_back(job.device, id);
            continue;
        }
        following.nextPoll = now + timing_.poll;
        if (following.follow.seenAt()) {
            readBacks.push_back(id);
            continue;
        }
        broadcastDue = broadcastDue || searchByBroadcast_;
        if (const auto& expected = following.follow.expectedAt(); expected && (timing_.unicastToExpected || !searchByBroadcast_))
            polls.emplace_back(QString::fromStdString(*expected), id);
    }
    for (const auto& [device, mac] : commands)
        sendCommand(device, mac);
    for (const auto& [address, id] : polls)
        if (jobs_.contains(id))
            link_.send(address, blockZeroRequest());
    for (const quint64 id : readBacks)
        if (auto* job = jobs_.find(id))
            readBack(*job);
    // One broadcast serves every device being looked for; half a poll keeps
    // devices whose polls fall close together from doubling it.
    if (broadcastDue && (!lastBroadcast_ || now - *lastBroadcast_ >= timing_.poll / 2)) {
        lastBroadcast_ = now;
        link_.broadcast(blockZeroRequest());
    }
    for (const quint64 id : overdue)
        finish(id);
    for (const quint64 id : silent)
        if (jobs_.contains(id))
            emit wentSilent(id);
}

void RebootFollower::finish(quint64 id)
{
    // Taking the job out first means a second call for the same id reports nothing.
    const auto job = jobs_.take(id);
    if (!job)
        return;
    // A read-back sequence may be inside its own timer's signal.
    if (job->work.readBack)
        job->work.readBack->deleteLater();
    if (jobs_.empty())
        tick_.stop();
    // Emitted last, so a slot may call follow() and the timer it restarts stays running.
    emit finished(id, job->device, job->work.follow.verdict());
}

} // namespace korvane
