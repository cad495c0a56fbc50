#pragma once

#include <string_view>

class QCoreApplication;

namespace korvane {

// Whether the locale asks for English: the first of LC_ALL, LC_MESSAGES and
// LANG that is set and not empty decides, as the C library does; its
// language must be "en" ("en", "en_US.UTF-8", "en_GB@euro"). C, C.UTF-8,
// POSIX, Chinese and nothing at all keep the program's own Chinese.
bool localeAsksForEnglish(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

// The same question asked of this process's environment; on Windows, where
// none of the three is set, of the user's display language.
bool environmentAsksForEnglish();

// When the environment asks for English, installs the English translation
// (built into the program) for the Qt texts and for the wording of the
// layers below; otherwise changes nothing. Call once, right after the
// application object exists and before any other thread starts. Returns
// whether English was installed.
bool installTranslation(QCoreApplication& application);

} // namespace korvane
