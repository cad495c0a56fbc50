#pragma once

#include "cli/command_run.h"
#include "cli/console.h"
#include "cli/device_output.h"
#include "cli/site_file.h"
#include "platform/device_reader.h"

#include <memory>

namespace korvane {

// korvane diff: a scan compared with a site file. Each saved device is found
// by its MAC and compared as restore --dry-run compares it; what differs, the
// saved devices not heard and the devices the file lacks are put out. Exit
// status 0 when nothing differs, 1 when something does, 2 for a bad file.
class DiffCommand : public CommandRun {
    Q_OBJECT
public:
    using CommandRun::CommandRun;

    std::optional<int> prepare() override;
    NetworkUse networkUse() const override { return {{}, true}; }
    void start() override;

private:
    void compare();

    QList<SavedDevice> saved_;
    std::unique_ptr<DeviceReader> scanner_;
    std::unique_ptr<ProgressLine> progress_;
};

} // namespace korvane
