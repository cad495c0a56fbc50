#pragma once

#include "platform/device_jobs.h"
#include "protocol/write_verification.h"

#include <QHash>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>

namespace korvane {

class DatagramBatch;
class DeviceLink;

// Runs verified writes to any number of devices over one DeviceLink, each
// device with its own pauses (VerificationTiming), all on one timer. It never
// consumes datagrams, so other listeners see the read-backs too; a pause runs
// from the send that starts it, so a late tick never shortens one.
class VerifiedWriter : public QObject {
    Q_OBJECT
public:
    explicit VerifiedWriter(DeviceLink& link, QObject* parent = nullptr);
    VerifiedWriter(DeviceLink& link, VerificationTiming timing, QObject* parent = nullptr);
    ~VerifiedWriter() override;

    // Starts one verified write of parameters to device (dotted IPv4) and
    // sends its first datagram before returning. Returns an id for
    // finished(). A write still under way to the same device is superseded:
    // it sends nothing more and finishes at once with a superseded verdict,
    // since its resends would otherwise undo the newer write.
    quint64 start(const QString& device, const Settings& parameters);

    // Ends the write under way to device at once, with the verdict of what
    // was heard so far: nothing more is sent to it (another device answers
    // there). Nothing happens for a device not being written.
    void stop(const QString& device);

    // Writes under way.
    qsizetype active() const;

    const VerificationTiming& timing() const { return timing_; }

signals:
    void finished(quint64 id, const QString& device, const korvane::WriteVerdict& verdict);

private:
    using Deadlines = std::multimap<SteadyClock::time_point, quint64>;
    struct Writing {
        WriteVerification verification;
        Deadlines::iterator due;
    };

    void step(quint64 id);
    void onTimeout();
    void onDatagrams(const DatagramBatch& batch);
    void finish(quint64 id, bool superseded = false);
    void arm();

    DeviceLink& link_;
    VerificationTiming timing_;
    QTimer timer_;
    DeviceJobs<Writing> jobs_;
    Deadlines deadlines_;
    QMultiHash<QString, quint64> byDevice_;
};

} // namespace korvane

Q_DECLARE_METATYPE(korvane::WriteVerdict)
