/*
 * Keeps the one translator of the process and fills numbered places in translated patterns.
 * words() looks the translator up at each call, so texts fetched before setWordingTranslator stay
 * in the source language. No lock guards it.
 */
#include "wording.h"

#include <utility>
#include <vector>

namespace korvane {

namespace {

WordingTranslator& installedTranslator()
{
    // Built on first use, so it exists even for a caller that runs during static initialization.
    static WordingTranslator translator;
    return translator;
}

} // namespace

void setWordingTranslator(WordingTranslator translator)
{
    installedTranslator() = std::move(translator);
}

std::string words(const char* context, std::string_view text)
{
    const WordingTranslator& translator = installedTranslator();
    // A string_view need not end in a null character, which the translator's const char* does
    // need.
    std::string source(text);
    return translator ? translator(context, source.c_str()) : source;
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> arguments)
{
    const std::vector<std::string_view> args(arguments);
    std::string text;
    text.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' && pattern[i + 1] <= '9') {
            const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
            // Inserted arguments are not scanned again, so a "%1" inside a value stays as typed.
            // With two arguments "%3" is copied unchanged, and "%12" is place 1 followed by a "2".
            if (index < args.size()) {
                text += args[index];
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

} // namespace korvane
