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

// Runs verified writes to any number of devices over one DeviceLink. Each
// device keeps its own pauses (200 ms between writes, first read-back 200 ms
// after the last write, read-backs 40 ms apart, re-reads 200 ms after
// resends, at most three resend rounds); writes to different devices overlap
// freely and share the one link and one timer, not one QTimer per device.
// The writer listens to DeviceLink::datagramsReceived itself and never
// consumes datagrams: other listeners see the read-back replies too.
//
// Every pause is measured from the send that starts it, so a tick delayed by
// a busy event loop delays what follows instead of shortening a pause.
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
