/*
 * Undoes the last confirmed write to a device. planRevert looks through the change log for that
 * write and turns its earlier values into a set of changes, or returns a message when there is
 * nothing to undo. prepare() queues the plan as one target for the base class, which does the
 * rest.
 */
#include "revert_command.h"

#include <QCoreApplication>

#include "cli/exit_status.h"
#include "form/fields.h"
#include "platform/change_log.h"
#include "protocol/byte_bridge.h"
#include "protocol/hex.h"

namespace korvane {

// Searches from the newest entry back and settles on the first match, where device may be the
// logged address or a normalized MAC. Older writes are not consulted, even when the match has
// nothing that can be written back.
std::variant<RevertPlan, QString> planRevert(const QList<QJsonObject>& entries, const QString& device)
{
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const QString address = entry->value(QStringLiteral("device")).toString();
        if (entry->value(QStringLiteral("action")).toString() != QLatin1String("write")
            || entry->value(QStringLiteral("verdict")).toString() != QLatin1String("confirmed")
            || (address != device && normalizedMac(entry->value(QStringLiteral("mac")).toString()) != device))
            continue;
        // The address is the one in the log entry, even if the caller gave a MAC. An unreadable
        // MAC becomes an empty string, which prepare() takes as the sign to go by address.
        RevertPlan plan{address, {}, entry->value(QStringLiteral("time")).toString(),
                        normalizedMac(entry->value(QStringLiteral("mac")).toString()).value_or(QString())};
        const QJsonObject fields = entry->value(QStringLiteral("fields")).toObject();
        // A change of address moved the device: it answers at the new one.
        if (const auto moved = ChangeLog::fieldText(QStringLiteral("ip"), fields.value(QStringLiteral("ip"))
                                                                          .toObject()
                                                                          .value(QStringLiteral("after"))))
            plan.device = *moved;
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            const FieldInfo* which = fieldByKey(field.key().toStdString());
            const auto before = ChangeLog::fieldText(field.key(), field.value().toObject().value(QStringLiteral("before")));
            // A text that was not UTF-8 goes back as the device's bytes.
            const auto bytes = hexDecode(field.value().toObject().value(QStringLiteral("beforeHex")).toString().toStdString());
            // The raw bytes win over the logged text, but only if they are present and fit the
            // field's limit; otherwise the text below is used. Every text field other than
            // DeviceId goes into serverAddr, so a further text field would need its own branch.
            if (which && which->kind == FieldKind::Text && bytes && !bytes->empty() && bytes->size() <= which->limit) {
                (which->id == Field::DeviceId ? plan.changes.deviceId : plan.changes.serverAddr) = std::string(asChars(*bytes));
                continue;
            }
            // A value never read, or a card number of 0, cannot be written
            // back: the device keeps what it has there.
            if (which && before)
                setChangeField(plan.changes, which->id, before->toStdString());
        }
        // Reached when no field of the entry had a usable earlier value; a message is returned, so
        // that no empty write is queued.
        if (plan.changes.empty())
            return QCoreApplication::translate("CommandLine", "%1 在 %2 的修改没有可以写回的值").arg(device, plan.time);
        return plan;
    }
    return QCoreApplication::translate("CommandLine", "修改记录里没有这台设备已确认的修改：%1").arg(device);
}

std::optional<int> RevertCommand::prepare()
{
    // A refusal from the plan is shown as it is and ends the run as bad input, with no target
    // queued.
    const auto planned = planRevert(ChangeLog::readAll(ChangeLog::defaultPath()), invocation_.device);
    if (const auto* refusal = std::get_if<QString>(&planned)) {
        printError(*refusal);
        return kExitBadInput;
    }
    const auto& plan = std::get<RevertPlan>(planned);
    const QString origin = QCoreApplication::translate("CommandLine", "%1 的修改").arg(plan.time);
    // The address says nothing of who answers there now: the MAC does.
    if (plan.mac.isEmpty())
        targets_.append({plan.device, plan.changes, origin, {}, {}});
    else
        targets_.append({QString(), plan.changes, origin, plan.mac, {}, {}, {}, plan.device});
    // The target is queued with or without --yes; this only tells the user that the values are
    // listed and not sent.
    if (!invocation_.yes)
        printError(QCoreApplication::translate("CommandLine", "只列出会写回的值，没有下发；写回请加 --yes"));
    return std::nullopt;
}

} // namespace korvane
