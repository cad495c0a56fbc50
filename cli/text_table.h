#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvane {

// Width of a text in terminal columns: CJK characters take two.
int displayWidth(const QString& text);

// The rows as lines of a text table: each cell but the last padded to its
// column's display width plus two blanks, the last one as it is.
QStringList alignedLines(const QList<QStringList>& rows);

} // namespace korvane
