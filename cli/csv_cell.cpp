/*
 * Turns a text into one CSV cell: a"b,c comes out as "a""b,c", while abc passes through without
 * quotes.
 */
#include "csv_cell.h"

#include <algorithm>

namespace korvane {

QString csvCell(const QString& text)
{
    static constexpr QStringView kSpecial = u",\"\r\n";
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c); }))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace korvane
