#pragma once

#include "platform/byte_array_bridge.h"
#include "protocol/hex.h"

#include <QByteArray>
#include <QtGlobal>

// Bytes written as "0C 00 00 0D"; a typing slip (a character that is not a
// hexadecimal digit, an odd number of digits) stops the test program instead
// of quietly changing what the test sends or checks.
inline QByteArray hexBytes(const char* hex)
{
    const auto bytes = korvane::hexDecode(hex);
    if (!bytes)
        qFatal("not whole bytes in hexadecimal: \"%s\"", hex);
    return korvane::toByteArray(*bytes);
}
