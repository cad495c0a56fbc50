/*
 * Loads the plan file and turns its rows into targets_. An unreadable file or a faulty plan is
 * reported and gives kExitBadInput; otherwise the result is empty and the targets are in place.
 */
#include "apply_command.h"

#include "cli/exit_status.h"
#include "cli/plan.h"

#include <QFile>
#include <QCoreApplication>

namespace korvane {

std::optional<int> ApplyCommand::prepare()
{
    QFile file(invocation_.file);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法读取计划文件：%1（%2）").arg(invocation_.file, file.errorString()));
        return kExitBadInput;
    }
    const QByteArray text = file.readAll();
    // The parser gets a view into text, not a copy, so text must outlive the call.
    const auto parsed = parsePlan(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (const auto* errors = std::get_if<std::vector<PlanError>>(&parsed)) {
        // Every error is printed, not just the first, and targets_ is still untouched on return.
        const std::string name = invocation_.file.toStdString();
        for (const PlanError& error : *errors)
            printError(QString::fromStdString(formatPlanError(name, error)));
        printError(QCoreApplication::translate("CommandLine", "计划有错，没有执行，什么也没有发送"));
        return kExitBadInput;
    }
    for (const PlanRow& row : std::get<Plan>(parsed).rows)
        targets_.append({QString::fromStdString(row.device), row.changes,
                         QStringLiteral("%1:%2").arg(invocation_.file).arg(row.line)});
    return std::nullopt;
}

} // namespace korvane
