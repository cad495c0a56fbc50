#pragma once

#include <QString>

#include <string>
#include <string_view>

// The core keeps text as UTF-8 in standard strings, Qt as QString; named
// apart from QString::toUtf8(), which gives a QByteArray.
namespace korvane {

inline std::string toStdUtf8(const QString& text)
{
    return text.toStdString();
}

inline QString fromStdUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace korvane
