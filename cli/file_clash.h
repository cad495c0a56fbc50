#pragma once

#include "cli/command_line.h"

#include <QString>

#include <optional>

namespace korvane {

// The refusal of a command whose output file (commission's --log, the file
// backup writes, the change log) is one of its input files (the plan, the
// backup restore reads): writing it would spoil what the command reads.
// Nothing when they are all apart.
std::optional<QString> outputClash(const Invocation& invocation);

} // namespace korvane
