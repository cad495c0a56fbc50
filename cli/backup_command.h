#pragma once

#include "cli/scan_command.h"

namespace korvane {

// korvane backup: a scan kept in a JSON file, with the time and the
// program's version, for restore.
class BackupCommand : public ScanCommand {
    Q_OBJECT
public:
    using ScanCommand::ScanCommand;

protected:
    int deliver(const QList<DeviceReading>& readings) override;
};

} // namespace korvane
