#pragma once

#include <QString>

#include <string_view>

namespace korvane {

// A device's text as a terminal shows it: its bytes decoded with
// replacement marks where they are not UTF-8, control characters written as
// escapes (\x1B), so that a device cannot clear the screen or forge a line.
QString terminalText(std::string_view bytes);
QString terminalText(const QString& text);

} // namespace korvane
