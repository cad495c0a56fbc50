#include "text_table.h"

#include <algorithm>

namespace korvane {

namespace {

bool isWide(char32_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF) || (c >= 0x20000 && c <= 0x3FFFD);
}

QString padded(const QString& value, int width)
{
    return value + QString(std::max(0, width - displayWidth(value)), QLatin1Char(' '));
}

} // namespace

int displayWidth(const QString& value)
{
    int width = 0;
    for (const char32_t c : value.toUcs4())
        width += isWide(c) ? 2 : (c < 0x20 || (c >= 0x300 && c <= 0x36F) ? 0 : 1);
    return width;
}

QStringList alignedLines(const QList<QStringList>& rows)
{
    QList<int> widths;
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i == widths.size())
                widths.append(0);
            widths[i] = std::max(widths[i], displayWidth(row[i]));
        }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? padded(row[i], widths[i]) + QStringLiteral("  ") : row[i];
        lines.append(line);
    }
    return lines;
}

} // namespace korvane
