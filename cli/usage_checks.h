#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace korvane {

// The message for a refused command line; nothing when all is well.
using UsageProblem = std::optional<QString>;

// An IPv4 address, added in dotted form to addresses unless it is there
// already; a refusal names where it was given ("--broadcast") and the value.
UsageProblem checkedAddress(const QString& value, const QString& where, QStringList& addresses);

// A device by its address or its MAC, kept as "198.18.1.10" or "00:1A:2B:3C:4D:5E".
UsageProblem checkedDevice(const QString& value, const QString& where, QString& device);

// A day (from its local midnight) or a local time, or a time with its offset.
UsageProblem checkedSince(const QString& value, QDateTime& since);

// Seconds written as a decimal number from least to most, in milliseconds;
// nothing for any other text.
std::optional<std::chrono::milliseconds> secondsBetween(const QString& value, double least, double most);

} // namespace korvane
