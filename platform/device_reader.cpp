/*
 * Collects the settings blocks of many devices over one link. A scan broadcasts the block
 * requests, waits for late replies, then asks devices that answered in part for what they still
 * owe; a read asks named devices directly, several at a time. Both feed the same queue of jobs,
 * which onTick moves along: it ends rounds, repeats them, refills free slots and reports the end.
 * Replies arrive separately through onDatagrams, which stores them by row, so a job never handles
 * a reply itself but looks at what has been stored for its device.
 */
#include "device_reader.h"

#include "platform/byte_array_bridge.h"
#include "protocol/read_block_request.h"

#include <algorithm>
#include <span>

namespace korvane {

namespace {

// How often the reader looks at its devices' deadlines: fine enough against
// the 40 ms between requests, coarse enough to cost nothing.
constexpr std::chrono::milliseconds kTick{20};

// One request per offset, in the order given. Without a destination each datagram goes out through
// the link's broadcast() instead of send().
QList<OutgoingDatagram> readRequests(const std::optional<QString>& destination, const QList<quint16>& offsets)
{
    QList<OutgoingDatagram> datagrams;
    for (const quint16 offset : offsets) {
        const auto request = encodeReadBlockRequest(offset);
        datagrams.append({destination, toByteArray(request)});
    }
    return datagrams;
}

} // namespace

DeviceReader::DeviceReader(DeviceLink& link, Options options, QObject* parent)
    : QObject(parent), link_(link), options_(std::move(options))
{
    if (options_.offsets.isEmpty())
        options_.offsets = QList<quint16>(kReadSequenceOffsets.begin(), kReadSequenceOffsets.end());
    // With no slot at all startJobs would never empty the queue, and the end would never be
    // reached.
    options_.parallel = std::max(1, options_.parallel);
    tick_.setInterval(kTick);
    connect(&tick_, &QTimer::timeout, this, &DeviceReader::onTick);
    broadcastWait_.setSingleShot(true);
    broadcastWait_.setTimerType(Qt::PreciseTimer);
    connect(&broadcastWait_, &QTimer::timeout, this, &DeviceReader::onTick);
    connect(&link_, &DeviceLink::datagramsReceived, this, &DeviceReader::onDatagrams);
}

DeviceReader::~DeviceReader() = default;

// An empty list still gives one sequence, without a destination, which the link broadcasts on
// every network of the machine.
void DeviceReader::scan(const QStringList& broadcastAddresses)
{
    broadcastPhase_ = true;
    QList<std::optional<QString>> destinations;
    for (const QString& address : broadcastAddresses)
        destinations.append(address);
    if (destinations.isEmpty())
        destinations.append(std::nullopt);
    // One sequence per destination, all started together, so that every
    // network hears each request at the same moment and at the usual pace.
    for (const auto& destination : destinations)
        broadcasts_.push_back(
            std::make_unique<DatagramSequence>(link_, readRequests(destination, options_.offsets), kReadInterval));
    // Started only once all of them are in broadcasts_: a sequence with a single request finishes
    // inside start(), and onBroadcastSent must then see the others as unfinished, or the wait
    // would begin too early.
    for (const auto& sequence : broadcasts_) {
        connect(sequence.get(), &DatagramSequence::finished, this, &DeviceReader::onBroadcastSent);
        sequence->start();
    }
    tick_.start();
}

void DeviceReader::onBroadcastSent()
{
    if (broadcastDeadline_
        || !std::all_of(broadcasts_.begin(), broadcasts_.end(), [](const auto& sequence) { return sequence->isFinished(); }))
        return;
    // The wait for late replies is what a scan lasts beyond its requests:
    // timed on its own, it ends on time rather than at the next tick.
    broadcastDeadline_ = Clock::now() + options_.wait;
    broadcastWait_.start(options_.wait);
}

// A name given twice, or already taken by an earlier call, is skipped. An empty list ends at the
// first tick, not within this call.
void DeviceReader::read(const QStringList& devices)
{
    // Set before startJobs, which reads it to give each device a full first round, and before
    // replies arrive, since onDatagrams uses it to drop senders that were not asked for.
    unicastOnly_ = true;
    for (const QString& device : devices) {
        if (targets_.contains(device))
            continue;
        targets_.insert(device, false);
        queued_.push_back(device);
    }
    startJobs();
    tick_.start();
}

void DeviceReader::onDatagrams(const DatagramBatch& batch)
{
    const auto datagrams = batch.datagrams();
    for (std::size_t i = 0; i < datagrams.size(); ++i) {
        if (unicastOnly_ && !targets_.contains(batch.source(i)))
            continue;
        const auto bytes = datagrams[i].bytes;
        // list_ and blocks_ share their row numbers, so blocks_ grows whenever a new sender adds a
        // row. Any datagram may do that, even one that holds no block; hence the checks of
        // heardCount() elsewhere.
        const DeviceListChange change = list_.receive(datagrams[i].source, bytes);
        if (blocks_.size() < list_.size())
            blocks_.resize(list_.size());
        const ParsedReply parsed = parseBlockReply(bytes);
        if (const auto* reply = std::get_if<BlockReply>(&parsed))
            blocks_[change.row].store(*reply);
    }
}

// The wanted offsets not yet stored, in request order; a device with no row owes all of them.
QList<quint16> DeviceReader::missing(const QString& device) const
{
    const auto row = list_.find(device.toStdString());
    if (!row)
        return options_.offsets;
    QList<quint16> offsets;
    for (const quint16 offset : options_.offsets)
        if (!blocks_[*row].has(offset))
            offsets.append(offset);
    return offsets;
}

bool DeviceReader::hasWanted(const QString& device) const
{
    const auto row = list_.find(device.toStdString());
    return row && blocks_[*row].hasAll(std::span(options_.offsets.constData(), options_.offsets.size()));
}

// Replaces the job's sequence, if it has one. The deadline is cleared because the wait counts from
// the last request of the new round, and onTick sets it then. An empty list of offsets is finished
// at once.
void DeviceReader::startRound(Job& job, const QList<quint16>& offsets)
{
    if (job.sequence)
        retire(std::move(job.sequence));
    job.deadline.reset();
    job.sequence = std::make_unique<DatagramSequence>(link_, readRequests(job.device, offsets), kReadInterval);
    job.sequence->start();
}

void DeviceReader::startJobs()
{
    while (!queued_.empty() && active_.size() < static_cast<std::size_t>(options_.parallel)) {
        Job job;
        job.device = queued_.front();
        queued_.pop_front();
        // A device queued after a scan already answered the broadcast: only
        // what it still owes is asked for, and that is its second round.
        const bool retry = !unicastOnly_;
        // The round decides how many more may follow. With retryRounds 2, a read runs rounds 0, 1
        // and 2, while a device queued after a scan starts at 1 and gets two.
        job.round = retry ? 1 : 0;
        active_.push_back(std::move(job));
        startRound(active_.back(), retry ? missing(active_.back().device) : options_.offsets);
    }
}

void DeviceReader::retire(std::unique_ptr<DatagramSequence> sequence)
{
    // Kept so that the count of requests in progress() does not fall when a sequence goes away.
    sentByRetired_ += sequence->sentCount();
    // It may be inside its own timer's signal when a round ends early.
    sequence.release()->deleteLater();
}

void DeviceReader::onTick()
{
    const auto now = Clock::now();
    if (broadcastPhase_) {
        const bool allSent = std::all_of(broadcasts_.begin(), broadcasts_.end(),
                                         [](const auto& sequence) { return sequence->isFinished(); });
        if (allSent && !broadcastDeadline_)
            broadcastDeadline_ = now + options_.wait;
        if (broadcastDeadline_ && now >= *broadcastDeadline_) {
            broadcastPhase_ = false;
            // Without a retryTime the budget grows with the rounds: 2 rounds and a wait of 300 ms
            // give 2 * (300 + 500) = 1600 ms for all retries together, not for each device.
            const auto budget = options_.retryTime.value_or(options_.retryRounds * (options_.wait + std::chrono::milliseconds(500)));
            retryDeadline_ = now + budget;
            // Timed on its own, so that the budget ends on time, not at a tick.
            broadcastWait_.start(budget);
            if (options_.retryRounds > 0) {
                std::vector<std::pair<std::size_t, std::size_t>> owing;  // blocks heard, row
                for (std::size_t row = 0; row < list_.size(); ++row) {
                    const std::size_t heard = blocks_[row].heardCount();
                    if (heard > 0 && !hasWanted(QString::fromStdString(list_.at(row).address)))
                        owing.emplace_back(heard, row);
                }
                // Devices that lost a reply or two first; a host that sent
                // one block is most likely no device at all.
                std::stable_sort(owing.begin(), owing.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
                // Blocks heard of 7, 1 and 7 with retrySources 2 leave the two devices with 7, in
                // row order. Zero or less asks nobody again.
                owing.resize(std::min(owing.size(), static_cast<std::size_t>(std::max(0, options_.retrySources))));
                for (const auto& [heard, row] : owing)
                    queued_.push_back(QString::fromStdString(list_.at(row).address));
            }
        }
    }
    // The budget is spent: what is still owed stays missing.
    if (retryDeadline_ && now >= *retryDeadline_) {
        queued_.clear();
        // Last round and a deadline already reached: the loop below then ends every job in this
        // same tick, even one still sending.
        for (Job& job : active_)
            job.round = options_.retryRounds, job.deadline = now;
    }

    for (auto job = active_.begin(); job != active_.end();) {
        // A complete device frees its slot at once, without waiting for its remaining requests or
        // its deadline.
        bool done = hasWanted(job->device);
        if (!done && job->sequence->isFinished() && !job->deadline)
            job->deadline = now + options_.wait;
        if (!done && job->deadline && now >= *job->deadline) {
            // A device that has said nothing at all is not there; asking
            // it again would only make the read longer.
            const bool heard = reading(job->device).has_value();
            if (heard && job->round < options_.retryRounds) {
                ++job->round;
                startRound(*job, missing(job->device));
            } else {
                done = true;
            }
        }
        if (done) {
            retire(std::move(job->sequence));
            // Only a read has targets; the check keeps operator[] from adding devices of a scan.
            if (targets_.contains(job->device))
                targets_[job->device] = true;
            job = active_.erase(job);
        } else {
            ++job;
        }
    }
    // After the loop, so that freed slots are filled again before finishIfDone looks for remaining
    // work.
    startJobs();
    finishIfDone();
}

void DeviceReader::finishIfDone()
{
    // broadcastWait_ may still fire after tick_ has stopped and run onTick once more; finished_
    // keeps the signal from going out twice.
    if (finished_ || broadcastPhase_ || !queued_.empty() || !active_.empty())
        return;
    finished_ = true;
    tick_.stop();
    emit finished();
}

QList<DeviceReading> DeviceReader::readings() const
{
    QList<DeviceReading> result;
    for (std::size_t row = 0; row < list_.size(); ++row) {
        // A sender that never gave a block has a row but no reading.
        if (blocks_[row].heardCount() == 0)
            continue;
        const DeviceRow& heard = list_.at(row);
        const QString source = QString::fromStdString(heard.address);
        result.append({source, blocks_[row].record(), blocks_[row].complete(), heard.conflict(), heard.macs(),
                       otherSubnetOf(source)});
    }
    return result;
}

std::optional<DeviceReading> DeviceReader::reading(const QString& device) const
{
    const auto row = list_.find(device.toStdString());
    if (!row || blocks_[*row].heardCount() == 0)
        return std::nullopt;
    const DeviceRow& heard = list_.at(*row);
    return DeviceReading{device, blocks_[*row].record(), blocks_[*row].complete(), heard.conflict(), heard.macs(),
                         otherSubnetOf(device)};
}

// The name of the adapter for a device outside the machine's networks; empty when the link knows
// of none.
QString DeviceReader::otherSubnetOf(const QString& device) const
{
    const auto adapter = link_.outsideAdapter(device);
    return adapter ? adapter->name : QString();
}

// Requests come from retired, broadcast and active sequences, each counted in one place only.
// Missing blocks, for a read of three devices with 8 wanted offsets: one complete, one with 6 and
// one silent give 0 + 2 + 8 = 10.
DeviceReader::Progress DeviceReader::progress() const
{
    Progress progress;
    progress.requestsSent = sentByRetired_;
    for (const auto& sequence : broadcasts_)
        progress.requestsSent += sequence->sentCount();
    for (const Job& job : active_)
        if (job.sequence)
            progress.requestsSent += job.sequence->sentCount();
    const auto wanted = std::span(options_.offsets.constData(), options_.offsets.size());
    for (std::size_t row = 0; row < list_.size(); ++row) {
        const DeviceBlocks& blocks = blocks_[row];
        if (blocks.heardCount() > 0)
            ++progress.devicesHeard;
        // After a scan, a sender without a single block counts as owing nothing; in a read it was
        // asked for by name and owes every block.
        if (blocks.heardCount() > 0 || unicastOnly_)
            progress.blocksMissing += std::count_if(wanted.begin(), wanted.end(),
                                                    [&](std::uint16_t offset) { return !blocks.has(offset); });
    }
    // Targets that never sent anything have no row, so the loop above did not count them.
    if (unicastOnly_)
        for (auto target = targets_.cbegin(); target != targets_.cend(); ++target)
            if (!list_.find(target.key().toStdString()))
                progress.blocksMissing += wanted.size();
    return progress;
}

} // namespace korvane
