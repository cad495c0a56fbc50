#pragma once

#include "platform/device_link.h"
#include "platform/verified_writer.h"
#include "protocol/write_sequence.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <utility>

namespace korvane {

// Verified writes to many devices, a bounded number at a time: each device
// keeps its own pauses, and the writes of different devices overlap.
class WriteBatch : public QObject {
    Q_OBJECT
public:
    WriteBatch(DeviceLink& link, int parallel, QObject* parent = nullptr);

    void start(const QList<std::pair<QString, Settings>>& writes);

    // Starts no more writes; the ones under way run to their verdict. Gives
    // the devices that will not be written.
    QStringList stopStarting();

    // Ends the device's write at once (its verdict comes as for any other)
    // or, when it has not begun, drops it: nothing more goes to it.
    void stop(const QString& device);

    qsizetype total() const { return total_; }
    qsizetype finishedCount() const { return finished_; }
    qsizetype confirmedCount() const { return confirmed_; }

signals:
    void deviceFinished(const QString& device, const korvane::WriteVerdict& verdict);
    void finished();

private:
    void startMore();

    VerifiedWriter writer_;
    int parallel_ = 1;
    std::deque<std::pair<QString, Settings>> queued_;
    qsizetype total_ = 0;
    qsizetype finished_ = 0;
    qsizetype confirmed_ = 0;
};

} // namespace korvane
