#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace korvane {

// Texts that a person reads are written in Chinese, the program's own
// language, and are the default. A front end that speaks another language
// installs a translator once at start-up, before any other thread runs;
// without one every text comes back exactly as written.
using WordingTranslator = std::function<std::string(const char* context, const char* text)>;
void setWordingTranslator(WordingTranslator translator);

// The text in the user's language. Context and text are string literals, or
// the text is one marked elsewhere: the translation tools find every call
// with literals (they read it as QT_TRANSLATE_NOOP).
std::string words(const char* context, std::string_view text);

// Marks a text in a table for the translation tools without translating it
// (they read it as QT_TRANSLATE_NOOP); whoever shows the text passes it to
// words() with the same context.
#define KORVANE_WORDS_NOOP(context, text) text

// The pattern with %1 to %9 replaced by the arguments in their order; a place
// without an argument, and any other %, stays as it is.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> arguments);

} // namespace korvane
