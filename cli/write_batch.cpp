#include "write_batch.h"

#include <QTimer>

#include <algorithm>

namespace korvane {

// A limit below 1 would start nothing and finished would never come, hence the floor of 1.
WriteBatch::WriteBatch(DeviceLink& link, int parallel, QObject* parent)
    : QObject(parent), writer_(link), parallel_(std::max(1, parallel))
{
    connect(&writer_, &VerifiedWriter::finished, this,
            [this](quint64, const QString& device, const WriteVerdict& verdict) {
                // Counted before the signal, so a slot on deviceFinished sees this device in the
                // counts.
                ++finished_;
                if (verdict.confirmed)
                    ++confirmed_;
                emit deviceFinished(device, verdict);
                startMore();
                if (finished_ == total_)
                    emit finished();
            });
}

void WriteBatch::start(const QList<std::pair<QString, Settings>>& writes)
{
    queued_.assign(writes.begin(), writes.end());
    total_ = writes.size();
    if (total_ == 0) {
        emit finished();
        return;
    }
    startMore();
}

QStringList WriteBatch::stopStarting()
{
    QStringList skipped;
    for (const auto& [device, parameters] : queued_)
        skipped.append(device);
    queued_.clear();
    total_ -= skipped.size();
    if (finished_ == total_)
        QTimer::singleShot(0, this, &WriteBatch::finished);
    return skipped;
}

void WriteBatch::stop(const QString& device)
{
    const auto queued = std::find_if(queued_.begin(), queued_.end(), [&](const auto& write) { return write.first == device; });
    if (queued == queued_.end()) {
        writer_.stop(device);
        return;
    }
    queued_.erase(queued);
    --total_;
    if (finished_ == total_)
        QTimer::singleShot(0, this, &WriteBatch::finished);
}

void WriteBatch::startMore()
{
    while (!queued_.empty() && writer_.active() < parallel_) {
        auto [device, parameters] = std::move(queued_.front());
        queued_.pop_front();
        writer_.start(device, parameters);
    }
}

} // namespace korvane
