#pragma once

#include "cli/command_line.h"
#include "cli/plan.h"
#include "platform/reboot_follower.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace korvane {

// The plan and the log of korvane commission, one unit at a time or a box
// at once: the plan read and every row's address checked, the log opened
// for appending (its header written when it is new). Nothing, or the exit
// status after the errors were printed.
std::optional<int> openCommissionFiles(const Invocation& invocation, std::vector<PlanRow>& rows, QFile& log);

// "plan.csv:3": where a row of the plan is.
QString planRowOrigin(const Invocation& invocation, const PlanRow& row);

// One line of the commission log: mac,ip,deviceId,result,time.
void appendCommissionLog(QFile& log, const QString& mac, const QString& ip, const QString& deviceId, const QString& result);

// Where the factory address is asked: the broadcast address of the adapter
// network that holds it, which every unit there hears whatever this
// machine's neighbour entry of it says; the address itself when no
// adapter's network holds it.
QString commissionPollAddress(const QString& factory);

// How a commissioned unit is followed through its reboot to newIp: polled
// every poll, for as long as --reboot-wait says.
RebootFollower::Timing commissionFollowTiming(const Invocation& invocation, const QString& newIp, std::chrono::milliseconds poll);

} // namespace korvane
