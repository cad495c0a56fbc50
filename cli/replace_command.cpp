/*
 * Gives a new unit the settings of an old one. prepare() takes them from a backup file or, through
 * loggedSettings, from the change log, and queues a single target for ChangeCommand. start() does
 * not begin the change: it scans first, and checkOldGone calls ChangeCommand::start() only when
 * the old MAC was not heard. Any other order could leave two units on one address.
 */
#include "replace_command.h"

#include "cli/exit_status.h"
#include "cli/read_report.h"
#include "cli/site_file.h"
#include "cli/settings_block_read.h"
#include "form/fields.h"
#include "platform/change_log.h"
#include "protocol/identity_proof.h"

#include <QCoreApplication>

#include <algorithm>

namespace korvane {

// Replays the log from first entry to last, so entries must come oldest first. Each entry
// overwrites only the fields it names: if one sets the IP and a later one only DHCP, both values
// are kept. mac must already be normalized, since it is compared with the normalized form; an
// entry whose MAC cannot be read never matches.
std::variant<ReplaceValues, QString> loggedSettings(const QList<QJsonObject>& entries, const QString& mac)
{
    ReplaceValues found;
    QString lastAddress;
    for (const QJsonObject& entry : entries) {
        if (normalizedMac(entry.value(QStringLiteral("mac")).toString()) != mac)
            continue;
        const QString action = entry.value(QStringLiteral("action")).toString();
        // Only settings known to have been on the device count: a write whose verdict is
        // confirmed, or a change that was observed.
        const bool confirmed = action == QLatin1String("write") && entry.value(QStringLiteral("verdict")).toString() == QLatin1String("confirmed");
        const bool observed = action == QLatin1String("observed");
        if (!confirmed && !observed)
            continue;
        found.time = entry.value(QStringLiteral("time")).toString();
        lastAddress = entry.value(QStringLiteral("device")).toString();
        const QJsonObject fields = entry.value(QStringLiteral("fields")).toObject();
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            const FieldInfo* which = fieldByKey(field.key().toStdString());
            // An unknown key or a value without usable text is passed over, so the value from an
            // earlier entry stays.
            const auto after = ChangeLog::fieldText(field.key(), field.value().toObject().value(QStringLiteral("after")));
            if (which && after)
                setChangeField(found.values, which->id, after->toStdString());
        }
        // A write that gave the unit a new address left it there.
        if (const auto ip = found.values.ip; ip && fields.contains(QStringLiteral("ip")))
            lastAddress = QString::fromStdString(ip->toString());
    }
    // The time is filled in only by an entry that was taken, so an empty one means that none
    // matched.
    if (found.time.isEmpty())
        return QCoreApplication::translate("CommandLine", "修改记录里没有这台设备已确认的状态：%1（请用 --from 备份.json）").arg(mac);
    // With DHCP on, the address it answered from was lent, not set.
    if (!found.values.dhcp.value_or(false) && !lastAddress.isEmpty())
        setChangeField(found.values, Field::Ip, lastAddress.toStdString());
    return found;
}

// The scan for the old unit is not limited to the new unit's address, so the base class's answer
// is widened here.
NetworkUse ReplaceCommand::networkUse() const
{
    NetworkUse use = ChangeCommand::networkUse();
    use.everywhere = true;
    return use;
}

// Nothing is sent here. Each refusal returns before a target is queued, so ChangeCommand has no
// half-filled one to work on.
std::optional<int> ReplaceCommand::prepare()
{
    const QString& old = invocation_.replaced;
    ChangeTarget target;
    if (!invocation_.file.isEmpty()) {
        const auto saved = readSiteFile(invocation_.file);
        if (!saved)
            return kExitBadInput;
        const auto entry = std::find_if(saved->begin(), saved->end(), [&](const SavedDevice& d) { return d.mac == old; });
        if (entry == saved->end()) {
            printError(QCoreApplication::translate("CommandLine", "%1：备份里没有这台设备：%2").arg(invocation_.file, old));
            return kExitBadInput;
        }
        // Where several devices answered, the saved values cannot be tied to the old unit for
        // certain, so they are not used.
        if (entry->conflict) {
            printError(QCoreApplication::translate("CommandLine", "%1：备份时这个地址有多台设备应答（地址冲突：%2，%3），没有写入")
                           .arg(invocation_.file, entry->source, entry->macs.join(QLatin1Char(' '))));
            return kExitBadInput;
        }
        target.changes = entry->values;
        target.origin = invocation_.file;
    } else {
        const auto logged = loggedSettings(ChangeLog::readAll(ChangeLog::defaultPath()), old);
        if (const auto* refusal = std::get_if<QString>(&logged)) {
            printError(*refusal);
            return kExitBadInput;
        }
        target.changes = std::get<ReplaceValues>(logged).values;
        target.origin = QCoreApplication::translate("CommandLine", "%1 的记录").arg(std::get<ReplaceValues>(logged).time);
    }
    // NEW may be a MAC or an address; just one of the two members is filled, which tells how the
    // unit is to be found.
    if (normalizedMac(invocation_.device))
        target.mac = invocation_.device;
    else
        target.device = invocation_.device;
    target.replaces = old;
    targets_.append(target);
    return std::nullopt;
}

void ReplaceCommand::start()
{
    scan_ = std::make_unique<DeviceReader>(link_, settingsBlockOnce(invocation_.wait));
    connect(scan_.get(), &DeviceReader::finished, this, &ReplaceCommand::checkOldGone);
    scan_->scan({});
}

void ReplaceCommand::checkOldGone()
{
    const MacLocation old = locateMac(heardAddresses(scan_->readings()), invocation_.replaced.toStdString());
    // Every result but NotHeard stops the run, including a MAC heard at several addresses, all of
    // which are named. NotHeard means only that no reply came during this scan, so a unit that is
    // switched off passes as well.
    if (old.kind != MacLocation::Kind::NotHeard) {
        QStringList addresses;
        for (const std::string& address : old.addresses)
            addresses.append(QString::fromStdString(address));
        printError(QCoreApplication::translate("CommandLine", "旧设备 %1 仍在 %2 应答，没有写入：两台设备会用同一个地址")
                       .arg(invocation_.replaced, addresses.join(QLatin1Char(' '))));
        emit done(kExitUnconfirmed);
        return;
    }
    ChangeCommand::start();
}

} // namespace korvane
