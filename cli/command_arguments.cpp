/*
 * Consumes a command's positional arguments from the front of one list, so the order in which a
 * row calls these methods is the order the user types the words in. A returned text is a refusal,
 * and an empty result means success. extra() is asked last, once a row has taken what it wants.
 */
#include "command_arguments.h"

#include "cli/command_line.h"

#include <QCoreApplication>

namespace korvane {

UsageProblem CommandArguments::file(const QString& what, QString& file)
{
    if (values_.isEmpty())
        return QCoreApplication::translate("CommandLine", "缺少%1").arg(what);
    file = values_.takeFirst();
    return std::nullopt;
}

UsageProblem CommandArguments::addresses(qsizetype atLeast, qsizetype atMost, QStringList& addresses)
{
    if (values_.size() < atLeast)
        return QCoreApplication::translate("CommandLine", "缺少设备地址");
    // With limits of 1 and 1, "A B" gives up A and keeps B, which extra() then refuses by name.
    for (qsizetype taken = 0; !values_.isEmpty() && taken < atMost; ++taken)
        if (auto refusal = checkedAddress(values_.takeFirst(), QCoreApplication::translate("CommandLine", "设备地址"), addresses))
            return refusal;
    return std::nullopt;
}

std::optional<QString> CommandArguments::mac()
{
    if (values_.isEmpty())
        return std::nullopt;
    const auto mac = normalizedMac(values_.front());
    if (mac)
        values_.removeFirst();
    return mac;
}

UsageProblem CommandArguments::device(const QString& missing, QString& device)
{
    if (values_.isEmpty())
        return missing;
    return checkedDevice(values_.takeFirst(), QString(), device);
}

UsageProblem CommandArguments::extra() const
{
    if (values_.isEmpty())
        return std::nullopt;
    return QCoreApplication::translate("CommandLine", "多余的参数：%1").arg(values_.join(QLatin1Char(' ')));
}

} // namespace korvane
