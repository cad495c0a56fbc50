#pragma once

#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/change_check.h"
#include "cli/device_pipeline.h"
#include "platform/change_log.h"
#include "platform/device_reader.h"
#include "cli/plan.h"
#include "cli/stale_neighbour.h"
#include "platform/reboot_follower.h"
#include "platform/verified_writer.h"
#include "protocol/address_identity.h"

#include <QFile>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// korvane commission: new devices that all answer from one factory address,
// given their own addresses one after another. Four times a second block 0
// is asked of the factory address, and of the next row's new address; when
// one MAC not seen before answers, and it alone, the device is read, written
// with the plan's next row (verified), rebooted and followed to its new
// address, and the result is printed and logged, in its own log and in the
// change log. Then it takes the next device plugged in. The polls are
// broadcast on the factory address's adapter, so that every unit behind it
// answers: two at once are never written, and another MAC answering from
// there while a unit is written, or rebooted but not yet silent, stops that
// unit; once it fell silent, that MAC is the next unit. Ctrl-C lets a write under way finish and be
// verified and logged, then ends the run.
class CommissionCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    std::optional<int> prepare() override;
    NetworkUse networkUse() const override { return {{invocation_.at}}; }
    void start() override;
    void interrupt() override;

private:
    enum class Stage { Waiting, Reading, Writing, Following };

    void poll();
    // What one poll heard from the factory address, while waiting.
    void decide(const AddressIdentity& heard);
    // The unit under way fell silent after its reboot command: it has left the factory address.
    bool unitAway() const;
    void sendPoll();
    // Another unit answered from the factory address while one is under way.
    void disturbed(const QString& otherMac);
    void onDatagram(const QString& source, const QByteArray& datagram);
    // A plan with a mac column: the unit's row comes next; false for a unit
    // no row names, which is said once and never written.
    bool takeRowOf(const QString& mac);
    void begin(const QString& mac);
    void checkAndWrite();
    void written(const WriteVerdict& verdict);
    void followed(const RebootVerdict& verdict);
    // Ends one device: the line, the log row, and what comes next.
    void settle(bool ok, const QString& line, const QString& result, const QString& answersAt);
    void backToWaiting();
    // Says once per group of MACs that they answer together.
    void reportCrowd(const std::vector<std::string>& macs);
    void appendLog(const QString& mac, const QString& ip, const QString& deviceId, const QString& result);
    // What was done and what is left, then the exit of an interrupted run.
    void endInterrupted();
    void end(int status);
    QString progressText() const;
    const PlanRow& row() const { return rows_[next_]; }
    QString rowOrigin() const;
    // The new address of the row the next unit is checked against: asked
    // with every poll, so that by the time a unit answers it is known free
    // without a wait of its own.
    void probeNextAddress();
    // The address is known free: asked for at least the read wait, and
    // nothing answered from it.
    bool provenFree(const QString& address) const;

    std::vector<PlanRow> rows_;
    std::size_t next_ = 0;  // the row the next device gets
    QFile log_;
    Stage stage_ = Stage::Waiting;
    QTimer pollTimer_;
    // Who answered from the factory address since the last poll (and,
    // once a device is chosen, while it is read): two devices behind the
    // address show as a conflict.
    AddressIdentity atFactory_;
    // Who answered from the factory address while the unit under way was
    // away for its reboot, and when first: the next unit, begun as soon as
    // this one is done.
    AddressIdentity away_;
    std::optional<SteadyClock::time_point> awayFirst_;
    QStringList lastCrowd_;        // the MACs last reported as answering together
    QSet<QString> handled_;        // MACs commissioned, or failed, already
    QString mac_;                  // the device under way
    QString pollAddress_;  // the adapter's broadcast address, or the factory address when routed
    struct AddressProbe {
        QString address;
        SteadyClock::time_point since;  // the first request
        bool answered = false;
    };
    std::optional<AddressProbe> probe_;
    QString knownFree_;  // the new address of the unit under way, when the probe proved it free
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<DevicePipeline> pipeline_;
    ChangeLog changes_{QStringLiteral("korvane")};
    bool interrupted_ = false;
    std::unique_ptr<VerifiedWriter> writer_;
    std::unique_ptr<RebootFollower> follower_;
    std::optional<CheckedChange> change_;
    std::unique_ptr<ProgressLine> progress_;
    std::unique_ptr<StaleNeighbour> factoryEntry_;  // the neighbour entry of the factory address
    int failures_ = 0;
    int unplanned_ = 0;  // units heard that no row of a mac column named
    int confirmed_ = 0;
    bool ended_ = false;
};

} // namespace korvane
