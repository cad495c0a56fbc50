#include "settings.h"

#include "byte_bridge.h"
#include "utf8_text.h"

namespace korvane {

std::optional<std::string> shownText(const std::optional<std::string>& bytes)
{
    if (!bytes)
        return std::nullopt;
    return decodeUtf8Lossy(asBytes(*bytes));
}

std::optional<std::string> heldBytes(const std::optional<std::string>& bytes)
{
    if (!bytes || isUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace korvane
