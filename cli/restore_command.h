#pragma once

#include "cli/change_command.h"

namespace korvane {

// korvane restore: the writable values of a backup, back into the devices
// at their saved addresses.
class RestoreCommand : public ChangeCommand {
    Q_OBJECT
public:
    using ChangeCommand::ChangeCommand;

    std::optional<int> prepare() override;
};

} // namespace korvane
