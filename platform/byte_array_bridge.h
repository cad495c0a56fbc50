#pragma once

#include <QByteArray>

#include <cstdint>
#include <span>

// Datagrams cross the Qt boundary as QByteArray and the codecs take bytes;
// these are the only places where one is seen as the other.
namespace korvane {

// Views the array's bytes; valid as long as the array lives unchanged.
inline std::span<const std::uint8_t> asBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

inline QByteArray toByteArray(std::span<const std::uint8_t> bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

} // namespace korvane
