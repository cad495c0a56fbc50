#pragma once

#include "cli/invocation.h"
#include "cli/usage_checks.h"

#include <QList>
#include <QString>

#include <functional>

class QCommandLineParser;

namespace korvane {

// One option of a command: its name and help beside what it does to the
// invocation, so that an option is declared and bound in one row.
struct OptionRow {
    QString name;
    QString valueName;    // empty: a switch
    QString description;  // the program's own Chinese, translated where it is shown
    // Binds one value (a switch: an empty text once it is given); a refusal
    // names the option and the value.
    std::function<UsageProblem(Invocation&, const QString& value)> apply;
    // May be given more than once, each value bound in turn; otherwise a
    // second value is refused.
    bool repeatable = false;
    // What this option asks of the rest of the line (a clash, a companion,
    // presence), checked before any option is bound.
    std::function<UsageProblem(const QCommandLineParser&)> rule = {};
};

// Whether the option is on the line; false, and no warning from Qt, for an
// option the command does not have.
bool given(const QCommandLineParser& parser, const QString& name);

// Checks the rules of the rows, then binds each row's values in the order
// of the rows; the first refusal stops it.
UsageProblem applyOptions(const QList<OptionRow>& rows, const QCommandLineParser& parser, Invocation& invocation);

} // namespace korvane
