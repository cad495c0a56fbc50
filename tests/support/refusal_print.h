#pragma once

#include "form/refusal.h"

#include <ostream>

namespace korvane {

// How GoogleTest shows a refusal that differs: its four parts, not its bytes.
inline void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << "{where \"" << refusal.where << "\", field \"" << refusal.field << "\", value \"" << refusal.value
         << "\", message \"" << refusal.message << "\"}";
}

} // namespace korvane
