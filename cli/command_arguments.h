#pragma once

#include "cli/usage_checks.h"

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace korvane {

// The positional arguments of a command line, taken from the front by the
// command's row; what none takes is refused as extra.
class CommandArguments {
public:
    explicit CommandArguments(QStringList values) : values_(std::move(values)) {}

    static constexpr qsizetype kAny = std::numeric_limits<qsizetype>::max();

    // The next argument as a file's name; refused as missing "what".
    UsageProblem file(const QString& what, QString& file);
    // At least atLeast and at most atMost device addresses, each once.
    UsageProblem addresses(qsizetype atLeast, qsizetype atMost, QStringList& addresses);
    // The next argument in one spelling when it is a MAC; otherwise it stays.
    std::optional<QString> mac();
    // The next argument as a device's address or MAC; refused as missing with missing.
    UsageProblem device(const QString& missing, QString& device);

    bool isEmpty() const { return values_.isEmpty(); }
    qsizetype size() const { return values_.size(); }
    const QString& front() const { return values_.front(); }
    // Nothing when every argument was taken; else the refusal that names the rest.
    UsageProblem extra() const;

private:
    QStringList values_;
};

} // namespace korvane
