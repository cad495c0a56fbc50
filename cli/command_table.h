#pragma once

#include "cli/command_run.h"

#include <memory>

namespace korvane {

// The run of the command the user named.
std::unique_ptr<CommandRun> makeCommandRun(const Invocation& invocation, DeviceLink& link);

} // namespace korvane
