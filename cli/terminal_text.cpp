#include "terminal_text.h"

#include "protocol/byte_bridge.h"
#include "protocol/utf8_text.h"

#include <string>

namespace korvane {

QString terminalText(std::string_view bytes)
{
    const std::string shown = escapeControls(decodeUtf8Lossy(asBytes(bytes)));
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString terminalText(const QString& text)
{
    return terminalText(text.toStdString());
}

} // namespace korvane
