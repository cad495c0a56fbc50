#pragma once

#include "cli/change_command.h"

namespace korvane {

// korvane write: the fields given on the command line, into one device.
class WriteCommand : public ChangeCommand {
    Q_OBJECT
public:
    using ChangeCommand::ChangeCommand;

    std::optional<int> prepare() override;
};

} // namespace korvane
