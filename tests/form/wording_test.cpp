/*
 * Checks two steps behind a message: fillIn puts arguments into numbered places, and words passes
 * a text through the installed translator. That translator is shared state, so the second test
 * removes it again.
 */
#include "form/wording.h"
#include "form/write_check.h"

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

TEST(Wording, FillInPutsTheArgumentsAtTheirPlaces)
{
    struct Case {
        const char* name;
        std::string_view pattern;
        std::initializer_list<std::string_view> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"in order", "%1：%2 %3", {"卡号错误", "--card", "12"}, "卡号错误：--card 12"},
        {"out of order", "the device ID %2 of %1", {"10.0.0.7", "QZ01"}, "the device ID QZ01 of 10.0.0.7"},
        {"twice", "%1/%1", {"a"}, "a/a"},
        {"a place with no argument stays", "%1 %2", {"a"}, "a %2"},
        {"other percent signs stay", "100% %x %", {"a"}, "100% %x %"},
        {"an argument is not filled in again", "%1", {"%1 %2"}, "%1 %2"},
        {"empty", "", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fillIn(c.pattern, c.arguments), c.expected);
    }
}

TEST(Wording, TextsStayAsWrittenUntilATranslatorIsInstalled)
{
    EXPECT_EQ(words("Wording", "卡号错误"), "卡号错误");
    // The result shows the context as well as the text, so the lines below can tell which context
    // each message asks under.
    setWordingTranslator([](const char* context, const char* text) {
        return std::string(context) + "|" + text;
    });
    EXPECT_EQ(words("Wording", "卡号错误"), "Wording|卡号错误");
    // The messages of the layers below ask for their words the same way.
    EXPECT_EQ(noDeviceRefusal("").message, "Wording|请选择设备地址");
    EXPECT_EQ(fieldRefusal(Field::Card, "--card", "0").message, "Fields|卡号错误");
    // An empty function brings the plain texts back; without this line, later tests in the same
    // process would get marked texts.
    setWordingTranslator({});
    EXPECT_EQ(noDeviceRefusal("").message, "请选择设备地址");
}

} // namespace
} // namespace korvane
