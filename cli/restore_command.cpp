/*
 * Reads the backup file and turns its devices into targets_ for the change run. Each refusal
 * prints its reason and gives kExitBadInput; an empty result lets the run go on.
 */
#include "restore_command.h"

#include "cli/device_output.h"
#include "cli/exit_status.h"

#include <QFile>
#include <QCoreApplication>

namespace korvane {

std::optional<int> RestoreCommand::prepare()
{
    QFile file(invocation_.file);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法读取备份文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitBadInput;
    }
    const auto parsed = parseSavedDevices(file.readAll());
    if (const auto* failure = std::get_if<QString>(&parsed)) {
        printError(QCoreApplication::translate("CommandLine", "%1：%2").arg(invocation_.file, *failure));
        return kExitBadInput;
    }
    const auto& saved = std::get<QList<SavedDevice>>(parsed);
    // Named addresses are checked before a target is added, so one mistyped address refuses the
    // whole restore instead of leaving that device out.
    for (const QString& wanted : invocation_.addresses) {
        const bool found = std::any_of(saved.begin(), saved.end(), [&](const SavedDevice& d) { return d.source == wanted; });
        if (!found) {
            printError(QCoreApplication::translate("CommandLine", "备份里没有这台设备：%1").arg(wanted));
            return kExitBadInput;
        }
    }
    for (const SavedDevice& device : saved) {
        if (!invocation_.addresses.isEmpty() && !invocation_.addresses.contains(device.source))
            continue;
        // This comes after the filter, so only devices to be restored can clash: with A, B, B in
        // the file, restoring A alone passes, and restoring everything is refused.
        if (std::any_of(targets_.begin(), targets_.end(), [&](const ChangeTarget& t) { return t.device == device.source; })) {
            printError(QCoreApplication::translate("CommandLine", "%1：设备重复：%2").arg(invocation_.file, device.source));
            return kExitBadInput;
        }
        targets_.append({device.source, device.values, invocation_.file});
    }
    // Only an empty backup with no address named gets here, since each named address was found
    // above.
    if (targets_.isEmpty()) {
        printError(QCoreApplication::translate("CommandLine", "%1：备份里没有设备").arg(invocation_.file));
        return kExitBadInput;
    }
    return std::nullopt;
}

} // namespace korvane
