#pragma once

#include "cli/device_output.h"
#include "form/field_values.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>

namespace korvane {

enum class Command { Scan, Read, Write, Apply, Backup, Restore, Reboot, DhcpOn, Commission, History, Revert, Diff, Watch, Replace };

// A reboot and how it is followed until the device answers again.
struct RebootFollowing {
    bool afterWrite = false;                // write, apply, restore: reboot and follow each device
    bool follow = false;                    // reboot: follow each device until it is seen to reboot
    std::chrono::milliseconds wait{30000};  // how long a rebooted device may take to answer
};

// The metrics file written after each scan.
struct MetricsOutput {
    QString file;  // for node_exporter; empty: none
    QString site;  // the site file to count drift against
};

// What the user asked for, every value already checked.
struct Invocation {
    Command command = Command::Scan;
    OutputFormat format = OutputFormat::Table;
    std::chrono::milliseconds wait{1000};
    QStringList broadcasts;  // scan, backup, dhcp-on: only these broadcast addresses
    QStringList addresses;   // read, write, reboot: the devices; restore: only the ones saved at these
    QString file;            // apply: the plan; backup, restore: the JSON file
    Settings changes;    // write
    QString device;          // history --device, revert: an address or a MAC ("00:1A:2B:3C:4D:5E"); write: a MAC
    QStringList macs;        // reboot: the devices named by MAC ("00:1A:2B:3C:4D:5E"), found by a scan
    QDateTime since;         // history --since; invalid: from the start
    bool dryRun = false;
    bool yes = false;
    bool byAddress = false;  // restore: find the saved devices by their saved address, not their MAC
    int parallel = 256;
    bool force = false;                          // write a new IP this machine cannot reach
    RebootFollowing reboot;                      // --reboot, --follow, --reboot-wait
    QString at;                                  // commission: the factory address
    QString log;                                 // commission: the log file; empty: a name with the time
    bool keepGoing = false;                      // commission: on with the next row after a failure
    bool all = false;                            // commission: every unit at the address at once
    QString replaced;                            // replace: the old unit's MAC
    MetricsOutput metrics;                       // scan, watch: --prometheus, --site
    std::chrono::milliseconds interval{60000};   // watch: from the start of one scan to the next
};

} // namespace korvane
