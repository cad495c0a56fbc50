#include "form/fields.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korvane {
namespace {

TEST(Fields, KeysAndOptionsNameOneFieldEach)
{
    std::set<std::string_view> keys;
    std::set<std::string_view> options;
    for (const FieldInfo& info : kFields) {
        EXPECT_TRUE(keys.insert(info.key).second) << info.key;
        EXPECT_TRUE(options.insert(info.option).second) << info.option;
        // Comparing addresses, not contents, shows that the lookup returns the table's own row and
        // not an equal copy.
        EXPECT_EQ(fieldByKey(info.key), &info);
        EXPECT_FALSE(info.label.empty()) << info.key;
        EXPECT_FALSE(info.refusal.empty()) << info.key;
    }
    EXPECT_EQ(fieldByKey("device"), nullptr);
}

TEST(Fields, EveryValueAWriteReadsBackHasARow)
{
    for (const LayoutRow& row : kLayout) {
        if (!row.area)
            continue;
        const FieldInfo* info = fieldByKey(row.key);
        ASSERT_NE(info, nullptr) << row.key;
        EXPECT_TRUE(hasOwnColumn(*info)) << row.key;
        EXPECT_FALSE(formLabel(row.key).empty()) << row.key;
    }
}

TEST(Fields, TheWindowsLengthsAreTheTools)
{
    EXPECT_EQ(fieldInfo(Field::ServerAddr).limit, 32u);
    EXPECT_EQ(fieldInfo(Field::DeviceId).limit, 12u);
}

} // namespace
} // namespace korvane
