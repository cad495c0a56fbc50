/*
 * Builds a refusal from a field's table row and turns a refusal into one line of text. The message
 * is translated when the refusal is made, so refusalText translates only the pattern around it.
 */
#include "refusal.h"

#include "form/wording.h"

namespace korvane {

Refusal fieldRefusal(Field field, std::string_view where, std::string_view value)
{
    const FieldInfo& info = fieldInfo(field);
    return {std::string(where), std::string(info.key), std::string(value), words("Fields", info.refusal)};
}

std::string refusalText(const Refusal& refusal)
{
    return fillIn(words("Wording", "%1：%2 %3"), {refusal.message, refusal.where, refusal.value});
}

} // namespace korvane
