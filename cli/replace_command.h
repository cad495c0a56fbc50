#pragma once

#include "cli/change_command.h"

#include <QJsonObject>
#include <QList>

#include <memory>
#include <variant>

namespace korvane {

// The settings a unit held, as the change log last saw them confirmed: for
// each field the value after its last confirmed write or observed change,
// and the address it last answered from as its IP unless DHCP was on. A
// message when the log knows nothing of the MAC.
struct ReplaceValues {
    Settings values;
    QString time;  // of the last entry taken
};
std::variant<ReplaceValues, QString> loggedSettings(const QList<QJsonObject>& entries, const QString& mac);

// korvane replace OLD-MAC NEW: a new unit (NEW: where it answers, or its
// MAC) takes the settings of the old one, from a backup (--from) or from the
// change log, verified, rebooted and followed to its new address, and logged
// with both MACs. A scan first: an old unit that still answers is refused,
// since the two would then hold one address.
class ReplaceCommand : public ChangeCommand {
    Q_OBJECT
public:
    using ChangeCommand::ChangeCommand;

    std::optional<int> prepare() override;
    // A scan finds the old unit first.
    NetworkUse networkUse() const override;
    void start() override;

private:
    void checkOldGone();

    std::unique_ptr<DeviceReader> scan_;
};

} // namespace korvane
