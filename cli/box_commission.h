#pragma once

#include "cli/change_check.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_pipeline.h"
#include "cli/neighbour_pin.h"
#include "cli/plan.h"
#include "platform/change_log.h"
#include "platform/device_reader.h"
#include "platform/reboot_follower.h"
#include "platform/verified_writer.h"
#include "protocol/address_identity.h"

#include <QFile>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace korvane {

// korvane commission --all, with the privilege to pin neighbour entries: a
// box of new units on one switch, all answering from the factory address.
// Every MAC there is collected by broadcast for kCollectWindow, each unit
// gets its row (BoxRows), and then, unit after unit, the machine's
// neighbour entry of the factory address is pinned to the unit's MAC, so
// that its reads, write, read-backs (each block 0 compared with its MAC)
// and reboot reach it alone. Once it falls silent the pin moves on to the
// next unit, while the rebooted ones are followed to their new addresses
// together. Each unit is printed and logged as one-at-a-time commission
// does; the pin is removed when the last unit is rebooted and on every end.
// Ctrl-C keeps the same promises: a unit being written is finished,
// verified and logged, then the run ends (130).
class BoxCommission : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;
    ~BoxCommission() override;

    // Time the broadcast collection of MACs takes.
    static constexpr std::chrono::milliseconds kCollectWindow{2000};

    std::optional<int> prepare() override;
    NetworkUse networkUse() const override { return {{invocation_.at}}; }
    void start() override;
    void interrupt() override;

private:
    enum class Stage { Collecting, Reading, Writing, Rebooting, Following, Ended };

    struct Unit {
        QString mac;
        std::size_t row = 0;
        std::unique_ptr<DevicePipeline> pipeline;
        std::unique_ptr<VerifiedWriter> writer;
        std::optional<quint64> followId;
        bool settled = false;
    };

    void onDatagram(const QString& source, const QByteArray& datagram);
    void collect();
    void collected();
    void nextUnit();
    void checkAndWrite();
    void written(const WriteVerdict& verdict);
    void wentSilent(quint64 id);
    void followed(quint64 id, const RebootVerdict& verdict);
    // The current unit ends before its reboot: the pin moves on.
    void skip(bool ok, const QString& line, const QString& result, const QString& answersAt);
    void settle(Unit& unit, bool ok, const QString& line, const QString& result, const QString& answersAt);
    void finishIfDone();
    void endInterrupted();
    void end(int status);
    QString progressText() const;
    Unit& unit() { return units_[current_]; }
    const PlanRow& rowOf(const Unit& unit) const { return rows_[unit.row]; }
    QString rowIp(const Unit& unit) const;

    std::vector<PlanRow> rows_;
    QFile log_;
    Stage stage_ = Stage::Collecting;
    QString pollAddress_;
    QTimer collectTimer_;
    int collectPolls_ = 0;
    AddressIdentity heard_;
    std::vector<Unit> units_;
    std::size_t current_ = 0;  // the unit the pin points at
    std::unique_ptr<NeighbourPin> pin_;
    std::unique_ptr<DeviceReader> taken_;  // the rows' new addresses, read once
    std::unique_ptr<DeviceReader> reader_;
    std::unique_ptr<RebootFollower> follower_;
    std::optional<CheckedChange> change_;
    ChangeLog changes_{QStringLiteral("korvane")};
    std::unique_ptr<ProgressLine> progress_;
    int confirmed_ = 0;
    int failures_ = 0;
    int unmatched_ = 0;  // units without a row and rows without a unit
    bool stopped_ = false;  // no more units are written (a failure, Ctrl-C)
    bool interrupted_ = false;
};

} // namespace korvane
