#pragma once

namespace korvane {

// On Windows the window's Chinese is drawn in Windows' own Chinese UI font
// (Microsoft YaHei UI, else Microsoft YaHei, else SimSun) at the size the
// system chose, whatever the system's UI font is (Segoe UI on an English
// Windows); the English translation keeps the system's font.
// Elsewhere the platform's font is kept. Call once, after translation.
void chooseWindowFont(bool english);

} // namespace korvane
