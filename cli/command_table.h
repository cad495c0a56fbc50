#pragma once

#include "cli/command_arguments.h"
#include "cli/command_run.h"
#include "cli/invocation.h"
#include "cli/option_row.h"

#include <QList>
#include <QString>

#include <memory>

namespace korvane {


// One command of the tool: its name and help, its options, what it makes of
// its positional arguments and the run that carries it out, so that a new
// command is one row.
struct CommandRow {
    Command command;
    const char* name;
    const char* usage;  // after "korvane NAME ", the program's own Chinese
    const char* summary;
    QString description;
    QList<OptionRow> options;
    // Takes the positional arguments it wants (none when empty); the rest is
    // refused as extra.
    UsageProblem (*arguments)(CommandArguments&, Invocation&) = nullptr;
    // The run; none for a command that sends nothing (history runs before any link is made).
    std::unique_ptr<CommandRun> (*make)(const Invocation&, DeviceLink&) = nullptr;
};

// The commands, in the order of the general help.
const QList<CommandRow>& commandTable();

// The run of the command the user named.
std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link);

} // namespace korvane
