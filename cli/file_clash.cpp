/*
 * Refuses a run that would write to the very file it reads. The possible outputs are gathered
 * first and then compared with the input one by one; the first match becomes the refusal text.
 */
#include "file_clash.h"

#include "platform/change_log.h"
#include "platform/private_files.h"

#include <QCoreApplication>

namespace korvane {

std::optional<QString> outputClash(const Invocation& invocation)
{
    const bool readsFile = invocation.command == Command::Apply || invocation.command == Command::Restore
                        || invocation.command == Command::Commission;
    if (!readsFile || invocation.file.isEmpty())
        return std::nullopt;
    // The change log counts as an output for all three commands, the --log file for commission
    // alone.
    QStringList outputs{ChangeLog::defaultPath()};
    if (invocation.command == Command::Commission && !invocation.log.isEmpty())
        outputs.append(invocation.log);
    for (const QString& output : outputs)
        if (sameFile(output, invocation.file))
            return QCoreApplication::translate("CommandLine", "输出文件就是输入文件：%1，没有执行").arg(output);
    return std::nullopt;
}

} // namespace korvane
