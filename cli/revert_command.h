#pragma once

#include "cli/change_command.h"

#include <QJsonObject>
#include <QList>

#include <variant>

namespace korvane {

// What reverting a device's last confirmed change means: where the device
// is now (the address that change gave it, if it changed the address) and
// the values it held before.
struct RevertPlan {
    QString device;
    Settings changes;
    QString time;  // of the change undone
    QString mac;   // the MAC the change was made to; empty when the log has none
};

// From the change log's entries: the last confirmed write to device (an
// address or a MAC) undone. A message when there is none, or when it left
// nothing that can be written back.
std::variant<RevertPlan, QString> planRevert(const QList<QJsonObject>& entries, const QString& device);

// korvane revert: writes back, verified and recorded like any write. Without
// --yes it only reads the device and shows what it would write. A change
// recorded with a MAC is written back to that MAC where it answers now,
// found by a scan as restore finds its devices; not heard, it is named (with
// whoever answers at the logged address instead) and nothing is sent.
class RevertCommand : public ChangeCommand {
    Q_OBJECT
public:
    using ChangeCommand::ChangeCommand;

    std::optional<int> prepare() override;

protected:
    bool dryRun() const override { return !invocation_.yes; }
};

} // namespace korvane
