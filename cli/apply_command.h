#pragma once

#include "cli/change_command.h"

namespace korvane {

// korvane apply: many devices from a plan file; one bad row refuses the
// whole plan before anything is sent.
class ApplyCommand : public ChangeCommand {
    Q_OBJECT
public:
    using ChangeCommand::ChangeCommand;

    std::optional<int> prepare() override;
};

} // namespace korvane
