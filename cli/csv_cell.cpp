#include "csv_cell.h"

#include <algorithm>

namespace korvane {

QString csvCell(const QString& text)
{
    static constexpr QStringView kSpecial = u",\"";
    // A control character is kept as it is, inside quotes, so that a reader
    // takes it as part of the cell.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return kSpecial.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

} // namespace korvane
