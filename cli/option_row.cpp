/*
 * Carries a parsed command line into an Invocation: first the rules of the rows, then the values,
 * stopping at the first refusal.
 */
#include "option_row.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace korvane {

bool given(const QCommandLineParser& parser, const QString& name)
{
    return parser.optionNames().contains(name);
}

UsageProblem applyOptions(const QList<OptionRow>& rows, const QCommandLineParser& parser, Invocation& invocation)
{
    // Rules run for absent options too, which lets a row insist on its own presence.
    for (const OptionRow& row : rows)
        if (row.rule)
            if (auto refusal = row.rule(parser))
                return refusal;
    for (const OptionRow& row : rows) {
        if (!given(parser, row.name))
            continue;
        QStringList values = parser.values(row.name);
        // A switch has no values, so one empty text makes apply run once.
        if (row.valueName.isEmpty())
            values = {QString()};
        else if (values.size() > 1 && !row.repeatable)
            return QCoreApplication::translate("CommandLine", "选项重复：--%1").arg(row.name);
        for (const QString& value : values)
            if (auto refusal = row.apply(invocation, value))
                return refusal;
    }
    return std::nullopt;
}

} // namespace korvane
