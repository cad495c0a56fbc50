#pragma once

#include "cli/change_check.h"
#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_pipeline.h"
#include "cli/neighbour_pin.h"
#include "cli/pin_turns.h"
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
#include <utility>
#include <vector>

namespace korvane {

// korvane commission --all, with the privilege to pin neighbour entries: a
// box of new units on one switch, all answering from the factory address.
// Every MAC there is collected by broadcast for kCollectWindow, each unit
// gets its row (BoxRows), and then all the units are worked on at once,
// each over a link of its own in PinTurns: what a unit sends to the factory
// address goes out when the machine's neighbour entry of that address is
// pinned to its MAC, so that its reads, write, read-backs (each block 0
// compared with its MAC) and reboot reach it alone. Every unit is read and
// checked before any is written; the rebooted ones are followed to their new
// addresses together. Each unit is printed and logged as one-at-a-time
// commission does; the pin is removed once every unit is written and has
// left the factory address, and on every end. Ctrl-C keeps the same
// promises: the units being written are finished, verified and logged, not
// rebooted, then the run ends (130).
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
    enum class Stage { Collecting, Reading, Writing, Following, Ended };
    // Where one unit is; a unit left Read was never written.
    enum class Step { Reading, Read, Writing, Rebooting, Settled };

    struct Unit {
        QString mac;
        std::size_t row = 0;
        DeviceLink* link = nullptr;  // its own way to the factory address, in turns_
        Step step = Step::Reading;
        std::unique_ptr<DeviceReader> reader;
        std::unique_ptr<DevicePipeline> pipeline;
        std::unique_ptr<VerifiedWriter> writer;
        std::unique_ptr<RebootFollower> follower;
        std::optional<quint64> followId;
    };

    void onDatagram(const QString& source, const QByteArray& datagram);
    void collect();
    void collected();
    void readDone();
    void checkAll();
    // Nothing, or why the unit is not written (its log word and line).
    std::optional<std::pair<QString, QString>> check(Unit& unit, std::optional<CheckedChange>& change);
    void write(Unit& unit, CheckedChange change);
    void written(Unit& unit, const WriteVerdict& verdict);
    void reboot(Unit& unit);
    void followed(Unit& unit, const RebootVerdict& verdict);
    void settle(Unit& unit, bool ok, const QString& line, const QString& result, const QString& answersAt);
    void endPinsIfQuiet();
    void endPins();
    void finishIfDone();
    void endInterrupted();
    void end(int status);
    QString progressText() const;
    qsizetype count(Step step) const;
    // How much longer than a lone device's a unit's waits for replies are.
    std::chrono::milliseconds behindTurns() const;
    const PlanRow& rowOf(const Unit& unit) const { return rows_[unit.row]; }
    QString rowIp(const Unit& unit) const;

    std::vector<PlanRow> rows_;
    QFile log_;
    Stage stage_ = Stage::Collecting;
    QString pollAddress_;
    QTimer collectTimer_;
    int collectPolls_ = 0;
    AddressIdentity heard_;
    std::unique_ptr<NeighbourPin> pin_;
    std::unique_ptr<PinTurns> turns_;
    // Never grows once the units are known; gone before the links they use.
    std::vector<Unit> units_;
    std::unique_ptr<DeviceReader> taken_;  // the rows' new addresses, read once
    bool takenPending_ = false;
    ChangeLog changes_{QStringLiteral("korvane")};
    std::unique_ptr<ProgressLine> progress_;
    int confirmed_ = 0;
    int failures_ = 0;
    int unmatched_ = 0;  // units without a row and rows without a unit
    bool stopped_ = false;  // no unit is written (a failure before the writes)
    bool interrupted_ = false;
};

} // namespace korvane
