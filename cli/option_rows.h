#pragma once

#include "cli/option_row.h"

#include <QList>

namespace korvane {

// The options the commands share; a command's row lists the ones it takes.
extern const OptionRow kCsvOption;
extern const OptionRow kWaitOption;
extern const OptionRow kBroadcastOption;
extern const OptionRow kParallelOption;
extern const OptionRow kDryRunOption;
extern const OptionRow kForceOption;
extern const OptionRow kRebootOption;
extern const OptionRow kFollowOption;
extern const OptionRow kRebootWaitOption;
extern const OptionRow kAtOption;
extern const OptionRow kLogOption;
extern const OptionRow kKeepGoingOption;
extern const OptionRow kAllOption;
extern const OptionRow kPrometheusOption;
extern const OptionRow kSiteOption;
extern const OptionRow kIntervalOption;
extern const OptionRow kFromOption;
extern const OptionRow kByAddressOption;
extern const OptionRow kDeviceOption;
extern const OptionRow kSinceOption;

// --json for a list, a report and a stream of events (it clashes with --csv).
extern const OptionRow kJsonOption;
extern const OptionRow kJsonReportOption;
extern const OptionRow kJsonLinesOption;
extern const OptionRow kYesOption;
// --yes with the help that says what it confirms.
OptionRow yesOption(const char* description);

// One option a field (--ip, --card, ...), each binding the change of its field.
QList<OptionRow> fieldOptions();

} // namespace korvane
