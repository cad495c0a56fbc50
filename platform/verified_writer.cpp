#include "verified_writer.h"

#include "platform/byte_array_bridge.h"
#include "platform/device_link.h"

#include <QList>

#include <span>

namespace korvane {

VerifiedWriter::VerifiedWriter(DeviceLink& link, QObject* parent) : VerifiedWriter(link, VerificationTiming{}, parent)
{
}

VerifiedWriter::VerifiedWriter(DeviceLink& link, VerificationTiming timing, QObject* parent)
    : QObject(parent), link_(link), timing_(timing), timer_(this)
{
    qRegisterMetaType<korvane::WriteVerdict>();
    // Coarse timers may fire up to 5% early; the deadline check below keeps
    // every pause whole anyway, precise timing keeps it from growing.
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &VerifiedWriter::onTimeout);
    connect(&link_, &DeviceLink::datagramsReceived, this, &VerifiedWriter::onDatagrams);
}

VerifiedWriter::~VerifiedWriter() = default;

quint64 VerifiedWriter::start(const QString& device, const Settings& parameters)
{
    for (const quint64 older : byDevice_.values(device))
        finish(older, true);
    const quint64 id = jobs_.add(device, Writing{WriteVerification(device.toStdString(), parameters, timing_), deadlines_.end()});
    byDevice_.insert(device, id);
    step(id);
    arm();
    return id;
}

qsizetype VerifiedWriter::active() const
{
    return jobs_.size();
}

void VerifiedWriter::step(quint64 id)
{
    auto* job = jobs_.find(id);
    if (!job)
        return;
    VerificationStep next = job->work.verification.next();
    if (next.kind == VerificationStep::Kind::Finished) {
        finish(id);
        return;
    }
    const QString device = job->device;
    link_.send(device, toByteArray(next.datagram));
    // A link may answer at once, and the answer may have ended this write
    // (or started others).
    job = jobs_.find(id);
    if (!job)
        return;
    job->work.due = deadlines_.emplace(SteadyClock::now() + next.pauseAfter, id);
}

void VerifiedWriter::onTimeout()
{
    const SteadyClock::time_point now = SteadyClock::now();
    QList<quint64> due;
    while (!deadlines_.empty() && deadlines_.begin()->first <= now) {
        const quint64 id = deadlines_.begin()->second;
        deadlines_.erase(deadlines_.begin());
        if (auto* job = jobs_.find(id))
            job->work.due = deadlines_.end();
        due.append(id);
    }
    for (const quint64 id : due)
        step(id);
    arm();
}

void VerifiedWriter::onDatagrams(const DatagramBatch& batch)
{
    // Most batches come while nothing is being written (a read).
    if (byDevice_.isEmpty())
        return;
    bool ended = false;
    const auto datagrams = batch.datagrams();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        if (!byDevice_.contains(batch.source(i)))
            continue;
        const QList<quint64> ids = byDevice_.values(batch.source(i));
        for (const quint64 id : ids) {
            auto* job = jobs_.find(id);
            if (!job)
                continue;
            WriteVerification& verification = job->work.verification;
            verification.receive(datagrams[i].bytes);
            // Once everything reads back as written there is nothing left to wait for.
            if (verification.isConfirmed()) {
                finish(id);
                ended = true;
            }
        }
    }
    if (ended)
        arm();
}

void VerifiedWriter::stop(const QString& device)
{
    for (const quint64 id : byDevice_.values(device))
        finish(id);
}

void VerifiedWriter::finish(quint64 id, bool superseded)
{
    const auto job = jobs_.take(id);
    if (!job)
        return;
    WriteVerdict verdict = job->work.verification.verdict();
    if (superseded && !verdict.confirmed)
        verdict.superseded = true;
    if (job->work.due != deadlines_.end())
        deadlines_.erase(job->work.due);
    byDevice_.remove(job->device, id);
    emit finished(id, job->device, verdict);
}

void VerifiedWriter::arm()
{
    if (deadlines_.empty()) {
        timer_.stop();
        return;
    }
    const auto remaining = deadlines_.begin()->first - SteadyClock::now();
    // Rounded up: a tick a fraction early would find nothing due and only re-arm.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining);
    timer_.start(std::max(ms, std::chrono::milliseconds{0}));
}

} // namespace korvane
