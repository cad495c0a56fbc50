/*
 * Splits a line into words, matches the first word and the word count against the known commands,
 * and answers with exactly one reply, so a caller can pair each command with its answer.
 */
#include "emulator_console.h"

#include "emulator_server.h"

#include <QJsonDocument>
#include <QStringList>

namespace korvane::emulator {

ConsoleReply runConsoleCommand(EmulatorServer& server, const QString& line)
{
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A blank line gives no words; value(0) then yields an empty verb, which ends in the unknown
    // command error.
    const QString verb = words.value(0);

    if (verb == QLatin1String("dump") && words.size() == 1)
        return {QString::fromUtf8(QJsonDocument(server.dump()).toJson(QJsonDocument::Compact))};
    if (verb == QLatin1String("quit") && words.size() == 1)
        return {QStringLiteral("ok"), true};
    if ((verb == QLatin1String("silence") || verb == QLatin1String("answer")) && words.size() == 2) {
        const int changed = server.setSilent(words[1], verb == QLatin1String("silence"));
        if (changed == 0)
            return {QStringLiteral("error: no device %1").arg(words[1])};
        return {QStringLiteral("ok %1").arg(changed)};
    }
    return {QStringLiteral("error: unknown command '%1' (dump, silence ADDRESS|all, answer ADDRESS|all, quit)").arg(line)};
}

} // namespace korvane::emulator
