#pragma once

#include "cli/command_run.h"
#include "cli/device_output.h"
#include "cli/site_file.h"
#include "cli/site_watch.h"
#include "platform/change_log.h"
#include "platform/device_reader.h"

#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <optional>

namespace korvane {

// korvane watch: a scan every --interval seconds, timed by the event loop
// from the start of one scan to the start of the next; each event that a
// scan shows (SiteWatch) is one line on standard output and one line of the
// change log (action "observed"). With --prometheus the metrics file is
// written after every scan. It runs until Ctrl-C (exit status 130).
class WatchCommand : public BroadcastRun {
    Q_OBJECT
public:
    using BroadcastRun::BroadcastRun;

    std::optional<int> prepare() override;
    void start() override;
    void interrupt() override;

private:
    void scan();
    void scanned();
    void put(const SiteEvent& event, const QDateTime& time);

    std::optional<QList<SavedDevice>> site_;
    SiteWatch watch_;
    std::unique_ptr<DeviceReader> scanner_;
    QElapsedTimer started_;
    QTimer next_;
    ChangeLog log_{QStringLiteral("korvane")};
};

} // namespace korvane
