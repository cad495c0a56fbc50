#pragma once

#include <QString>

namespace korvane {

// What the privilege to change the machine's network is called where the tool runs.
QString privilegeName();

} // namespace korvane
