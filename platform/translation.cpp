/*
 * Picks the language from the environment and, for English, loads the built-in translation before
 * hooking it up to both Qt's lookup and the lower layers' wording, so a failed load leaves both as
 * they were.
 */
#include "translation.h"

#include "form/wording.h"
#include "platform/text_bridge.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace korvane {

bool localeAsksForEnglish(std::string_view lcAll, std::string_view lcMessages, std::string_view lang)
{
    std::string_view locale = !lcAll.empty() ? lcAll : !lcMessages.empty() ? lcMessages : lang;
    // language[_territory][.codeset][@modifier]
    const auto end = locale.find_first_of("_.@");
    // Without a separator, end is npos and the whole name is compared: "en_GB@euro" is cut to
    // "en", "C.UTF-8" to "C", and "eng" stays unequal.
    return locale.substr(0, end) == "en";
}

bool environmentAsksForEnglish()
{
    const auto variable = [](const char* name) -> std::string_view {
        const char* value = std::getenv(name);
        // A string_view must not be built from null, so an unset variable reads as empty.
        return value ? value : "";
    };
#ifdef _WIN32
    // Windows sets none of them: there the user's display language decides,
    // unless one is set (as in a shell from Git or MSYS2).
    if (variable("LC_ALL").empty() && variable("LC_MESSAGES").empty() && variable("LANG").empty())
        return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_ENGLISH;
#endif
    return localeAsksForEnglish(variable("LC_ALL"), variable("LC_MESSAGES"), variable("LANG"));
}

bool installTranslation(QCoreApplication& application)
{
    if (!environmentAsksForEnglish())
        return false;
    // The application owns the translator, which must outlive this call to serve later lookups.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral(":/i18n/korvane_en.qm"))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    setWordingTranslator([](const char* context, const char* text) {
        return toStdUtf8(QCoreApplication::translate(context, text));
    });
    return true;
}

} // namespace korvane
