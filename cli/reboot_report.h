#pragma once

#include "protocol/reboot_follow.h"

#include <QString>

#include <chrono>

namespace korvane {

// The one line that tells how a device came back from its reboot.
struct RebootReport {
    bool confirmed = false;  // for standard output; otherwise a failure for standard error
    QString line;
};

RebootReport rebootReport(const QString& oldAddress, const QString& mac, const std::optional<QString>& expectedAt,
                          const RebootVerdict& verdict, std::chrono::milliseconds wait);

// The command was taken and the device answered again after it (however
// it came back): what the reports call rebooted.
bool rebootSeen(const RebootVerdict& verdict);

// Short words for a commission log's result column.
QString rebootResultWord(const RebootVerdict& verdict);

} // namespace korvane
