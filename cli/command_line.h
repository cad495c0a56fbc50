#pragma once

#include "cli/invocation.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace korvane {

// Text for standard output and exit status 0 (--help, --version).
struct HelpRequest {
    QString text;
};

// A bad command line: the message for standard error, exit status 2.
struct UsageError {
    QString message;
};

using ParsedCommandLine = std::variant<Invocation, HelpRequest, UsageError>;

// Parses the whole command line (arguments[0] is the program name).
ParsedCommandLine parseCommandLine(const QStringList& arguments);

QString versionText();

// "00:1A:2B:3C:4D:5E" for a MAC written with colons or dashes in either
// letter case; nothing for any other text.
std::optional<QString> normalizedMac(const QString& text);

} // namespace korvane
