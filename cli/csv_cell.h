#pragma once

#include <QString>

namespace korvane {

// One cell of a CSV line (RFC 4180): the text as it is, or in double quotes
// with each quote doubled when it holds a comma, a quote or any control
// character (line breaks, tabs, escapes).
QString csvCell(const QString& text);

} // namespace korvane
