/*
 * Pins the CSV plan reader: parsePlan() turns text into either a Plan of rows or a list of
 * Refusals, never a partial plan. The tests cover both modes, one where a device column names each
 * target by address or MAC, and RowsInOrder, where the rows are handed out in sequence and may
 * carry a mac column. Good input is checked through row line numbers and whole Settings values,
 * bad input through the exact refusals. formatPlanError() then turns one refusal into the line a
 * user sees. The Chinese strings are compared literally, so rewording a message means changing its
 * case here.
 */
#include "cli/plan.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Gives an empty list when the plan parses, so a bad plan that is wrongly accepted fails the
// comparison with its expected refusals instead of throwing from std::get.
std::vector<Refusal> errorsOf(std::string_view text)
{
    const auto parsed = parsePlan(text);
    if (std::holds_alternative<Plan>(parsed))
        return {};
    return std::get<std::vector<Refusal>>(parsed);
}

TEST(Plan, ReadsGoodRows)
{
    const auto parsed = parsePlan("\xEF\xBB\xBF"
                                  "device, ip ,mask,gateway,dns,serverAddr,serverPort,deviceId,card,card10,dhcp\r\n"
                                  "198.18.1.10,10.0.0.10,255.255.255.0,10.0.0.1,10.0.0.2,\"a,b\"\"c\",80,AB01,0000ABCD,,on\r\n"
                                  "\r\n"
                                  " 198.18.1.11 ,,,,,,,,,4294967295,OFF\n"
                                  "198.18.1.012,,,,,\"多行\n文本\",,,,,\n"
                                  "198.18.1.13,,,,,,,,,,\n");
    ASSERT_TRUE(std::holds_alternative<Plan>(parsed)) << errorsOf("").size();
    // Refers into parsed, which must outlive every use of rows.
    const auto& rows = std::get<Plan>(parsed).rows;
    ASSERT_EQ(rows.size(), 4u);

    EXPECT_EQ(rows[0].line, 2);
    EXPECT_EQ(rows[0].device, "198.18.1.10");
    // Comparing whole Settings also proves that empty cells leave their fields unset rather than
    // zero or empty.
    Settings first;
    first.ip = Ipv4{{10, 0, 0, 10}};
    first.mask = Ipv4{{255, 255, 255, 0}};
    first.gateway = Ipv4{{10, 0, 0, 1}};
    first.dns = Ipv4{{10, 0, 0, 2}};
    first.serverAddr = "a,b\"c";
    first.serverPort = 80;
    first.deviceId = "AB01";
    // The card column is hexadecimal and may have leading zeros: 0000ABCD is 0xABCD, or 43981.
    first.card = 0xABCD;
    first.dhcp = true;
    EXPECT_EQ(rows[0].changes, first);

    EXPECT_EQ(rows[1].line, 4);
    EXPECT_EQ(rows[1].device, "198.18.1.11");
    Settings second;
    // card10 is the decimal way to fill the same card field. 4294967295 is 2^32 - 1, the largest
    // value that fits in 32 bits.
    second.card = 4294967295u;
    // An explicit off is a change to false, which differs from an empty cell that leaves DHCP
    // alone.
    second.dhcp = false;
    EXPECT_EQ(rows[1].changes, second);

    // A quoted cell may span lines; the next row still has its own line number.
    EXPECT_EQ(rows[2].line, 5);
    // The cell says 198.18.1.012. Leading zeros are read as decimal, giving 12 and not the octal
    // 10, and the stored address is normalised.
    EXPECT_EQ(rows[2].device, "198.18.1.12");
    EXPECT_EQ(rows[2].changes.serverAddr, "多行\n文本");
    EXPECT_EQ(rows[3].line, 7);
    // A row that names a device but changes nothing is still kept.
    EXPECT_TRUE(rows[3].changes.empty());
}

TEST(Plan, DeviceColumnTakesAnAddressOrAMac)
{
    // MACs are accepted with colons or dashes, in either case and with padding, and are stored in
    // upper case with colons. That single form lets later code compare devices as strings.
    const auto parsed = parsePlan("device,ip\n"
                                  "02:4b:56:12:01:0a,198.18.1.20\n"
                                  " 02-4B-56-12-01-0B ,\n"
                                  "198.18.1.10,198.18.1.10\n");
    ASSERT_TRUE(std::holds_alternative<Plan>(parsed));
    const auto& rows = std::get<Plan>(parsed).rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].device, "02:4B:56:12:01:0A");
    EXPECT_EQ(rows[1].device, "02:4B:56:12:01:0B");
    // Its own present address is no other device's.
    EXPECT_EQ(rows[2].device, "198.18.1.10");
}

TEST(Plan, RowOfOnlyCommasIsBlank)
{
    const auto parsed = parsePlan("device,serverPort\n"
                                  ",\n"
                                  "198.18.1.10,80\n"
                                  " , \r\n"
                                  ",,,,\n"
                                  "198.18.1.11,81\n");
    ASSERT_TRUE(std::holds_alternative<Plan>(parsed));
    const auto& rows = std::get<Plan>(parsed).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].line, 3);
    EXPECT_EQ(rows[1].line, 6);
}

TEST(Plan, NamesEveryBadCellWithLineColumnAndValue)
{
    struct Case {
        const char* name;
        const char* text;
        // Each refusal holds the line as text, the column, the cell as the user wrote it, and the
        // reason. Column and value are empty when the fault belongs to a whole row or file.
        std::vector<Refusal> errors;
    };
    const Case cases[] = {
        {"short gateway", "device,gateway\n198.18.1.10,10.0.0.1\n198.18.1.11,192.168.36.\n",
         {{"3", "gateway", "192.168.36.", "ip地址错误"}}},
        {"bad device address", "device,ip\n198.18.1.300,10.0.0.1\n", {{"2", "device", "198.18.1.300", "不是设备地址或 MAC"}}},
        {"empty device address", "device,ip\n,10.0.0.1\n", {{"2", "device", "", "不是设备地址或 MAC"}}},
        {"MAC of five bytes", "device,ip\n02:4B:56:12:01,10.0.0.1\n", {{"2", "device", "02:4B:56:12:01", "不是设备地址或 MAC"}}},
        {"MAC with dots", "device,ip\n02.4B.56.12.01.0A,10.0.0.1\n", {{"2", "device", "02.4B.56.12.01.0A", "不是设备地址或 MAC"}}},
        {"same MAC twice, written two ways", "device,ip\n02:4b:56:12:01:0a,10.0.0.1\n02-4B-56-12-01-0A,10.0.0.2\n",
         {{"3", "device", "02-4B-56-12-01-0A", "设备重复（第 2 行已有）"}}},
        {"same address twice", "device,serverPort\n198.18.1.10,80\n198.18.1.010,81\n",
         {{"3", "device", "198.18.1.010", "设备重复（第 2 行已有）"}}},
        {"new IP where another row's device answers", "device,ip\n198.18.1.10,198.18.1.11\n198.18.1.11,\n",
         {{"2", "ip", "198.18.1.11", "第 3 行的设备正在用这个地址"}}},
        {"new IP where another row's device answers with DHCP off", "device,ip,dhcp\n198.18.1.10,198.18.1.11,\n198.18.1.11,,off\n",
         {{"2", "ip", "198.18.1.11", "第 3 行的设备正在用这个地址"}}},
        {"card zero and card too large",
         "device,card\n198.18.1.10,00000000\n198.18.1.11,1FFFFFFFF\n",
         {{"2", "card", "00000000", "卡号错误"}, {"3", "card", "1FFFFFFFF", "卡号错误"}}},
        {"card10 with a letter", "device,card10\n198.18.1.10,12345678A\n", {{"2", "card10", "12345678A", "卡号错误"}}},
        {"card and card10 together", "device,card,card10\n198.18.1.10,1,1\n",
         {{"2", "card10", "1", "card 和 card10 只能填一个"}}},
        {"port", "device,serverPort\n198.18.1.10,-1\n198.18.1.11,70000\n",
         {{"2", "serverPort", "-1", "端口错误"}, {"3", "serverPort", "70000", "端口错误"}}},
        {"dhcp", "device,dhcp\n198.18.1.10,enabled\n", {{"2", "dhcp", "enabled", "DHCP 错误"}}},
        {"device ID too long", "device,deviceId\n198.18.1.10,ABCDEFGHIJKLM\n",
         {{"2", "deviceId", "ABCDEFGHIJKLM", "设备编号错误"}}},
        {"two errors in one row", "device,ip,mask\n198.18.1.10,10.0.0,255.255.255.0.0\n",
         {{"2", "ip", "10.0.0", "ip地址错误"}, {"2", "mask", "255.255.255.0.0", "ip地址错误"}}},
        {"same device twice", "device,ip\n198.18.1.10,10.0.0.1\n198.18.1.010,10.0.0.2\n",
         {{"3", "device", "198.18.1.010", "设备重复（第 2 行已有）"}}},
        {"same new address twice", "device,ip\n198.18.1.10,10.0.0.1\n198.18.1.11,10.0.0.1\n",
         {{"3", "ip", "10.0.0.1", "新 IP 地址重复（第 2 行已有）"}}},
        {"cell count", "device,ip\n198.18.1.10,10.0.0.1,x\n", {{"2", "", "", "这一行有 3 格，列名有 2 个"}}},
        {"unknown column", "device,ipaddr\n198.18.1.10,10.0.0.1\n",
         {{"1", "ipaddr", "ipaddr",
           "未知的列（可用：device, ip, mask, gateway, dns, serverAddr, serverPort, deviceId, card, card10, dhcp）"}}},
        {"no device column", "ip\n10.0.0.1\n", {{"1", "device", "", "缺少 device 列"}}},
        {"column twice", "device,ip,ip\n198.18.1.10,10.0.0.1,10.0.0.1\n", {{"1", "ip", "ip", "列名重复"}}},
        {"empty file", "", {{"1", "", "", "计划是空的：第一行须是列名，其中有 device 列"}}},
        {"header only", "device,ip\n", {{"1", "", "", "计划里没有设备"}}},
        {"open quote", "device,serverAddr\n198.18.1.10,\"abc\n", {{"2", "", "", "引号没有结束"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole list, so a missing, extra or reordered refusal fails. Errors within
        // one row come in column order, as with ip before mask.
        EXPECT_EQ(errorsOf(c.text), c.errors);
    }
}

TEST(Plan, RowsInOrderHaveNoDeviceAndAnIpEach)
{
    // Without a mac column the device stays empty, because the unit is not known until it turns
    // up.
    const auto parsed = parsePlan("ip,mask,deviceId\n198.18.1.21,255.255.255.0,A1\n198.18.1.22,,A2\n", PlanTargets::RowsInOrder);
    ASSERT_TRUE(std::holds_alternative<Plan>(parsed));
    const auto& rows = std::get<Plan>(parsed).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].device, "");
    EXPECT_EQ(rows[0].changes.ip, Ipv4::parse("198.18.1.21"));
    EXPECT_EQ(rows[1].line, 3);
    EXPECT_EQ(rows[1].changes.deviceId, "A2");

    struct Case {
        const char* name;
        const char* text;
        std::vector<Refusal> errors;
    };
    const Case cases[] = {
        {"a device column", "device,ip\n198.18.1.10,198.18.1.21\n",
         {{"1", "device", "device", "这个计划按行的顺序用于依次出现的设备，不要 device 列"}}},
        {"no ip column", "deviceId\nA1\n", {{"1", "ip", "", "缺少 ip 列：每台设备都要离开出厂地址"}}},
        {"a row without ip", "ip,deviceId\n198.18.1.21,A1\n,A2\n", {{"3", "ip", "", "每一行都要有新 IP 地址"}}},
        {"the same ip twice", "ip\n198.18.1.21\n198.18.1.21\n", {{"3", "ip", "198.18.1.21", "新 IP 地址重复（第 2 行已有）"}}},
    };
    for (const Case& c : cases) {
        const auto result = parsePlan(c.text, PlanTargets::RowsInOrder);
        // Guards the std::get below, which would throw if the plan had been accepted. A failure
        // here ends the test, so later cases do not run.
        ASSERT_TRUE(std::holds_alternative<std::vector<Refusal>>(result)) << c.name;
        EXPECT_EQ(std::get<std::vector<Refusal>>(result), c.errors) << c.name;
    }
}

TEST(Plan, RowsInOrderMayNameTheirUnitByMac)
{
    // The mac column fills the same device field that the device column fills in the other mode,
    // with the same normalisation.
    const auto parsed = parsePlan("ip,mac\n198.18.1.21, 02-4b-00-00-00-0a \n198.18.1.22,02:4B:00:00:00:0B\n", PlanTargets::RowsInOrder);
    ASSERT_TRUE(std::holds_alternative<Plan>(parsed));
    const auto& rows = std::get<Plan>(parsed).rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].device, "02:4B:00:00:00:0A");
    EXPECT_EQ(rows[1].device, "02:4B:00:00:00:0B");

    struct Case {
        const char* name;
        const char* text;
        std::vector<Refusal> errors;
    };
    // Once the column exists each row must fill it, and an address is no substitute for a MAC.
    const Case cases[] = {
        {"the same MAC twice", "ip,mac\n198.18.1.21,02:4B:00:00:00:0A\n198.18.1.22,02-4B-00-00-00-0a\n",
         {{"3", "mac", "02-4B-00-00-00-0a", "设备重复（第 2 行已有）"}}},
        {"not a MAC", "ip,mac\n198.18.1.21,198.18.1.250\n", {{"2", "mac", "198.18.1.250", "不是 MAC"}}},
        {"a row without its MAC", "ip,mac\n198.18.1.21,02:4B:00:00:00:0A\n198.18.1.22,\n", {{"3", "mac", "", "不是 MAC"}}},
    };
    for (const Case& c : cases) {
        const auto result = parsePlan(c.text, PlanTargets::RowsInOrder);
        ASSERT_TRUE(std::holds_alternative<std::vector<Refusal>>(result)) << c.name;
        EXPECT_EQ(std::get<std::vector<Refusal>>(result), c.errors) << c.name;
    }
    // A plan by device has no mac column.
    EXPECT_FALSE(std::holds_alternative<Plan>(parsePlan("device,mac\n198.18.1.10,02:4B:00:00:00:0A\n")));
}

TEST(Plan, ErrorLinesNameFileLineColumnAndValue)
{
    // With a column, the text runs file, line, column, reason, value, and an empty value still
    // leaves the last colon. Without a column, the value part is dropped as well.
    EXPECT_EQ(formatPlanError("plan.csv", {"7", "gateway", "192.168.36.", "ip地址错误"}),
              "plan.csv:7: gateway 列：ip地址错误：192.168.36.");
    EXPECT_EQ(formatPlanError("plan.csv", {"2", "mask", "", "ip地址错误"}), "plan.csv:2: mask 列：ip地址错误：");
    EXPECT_EQ(formatPlanError("p.csv", {"3", "", "", "这一行有 3 格，列名有 2 个"}), "p.csv:3: 这一行有 3 格，列名有 2 个");
}

// Each address is held by a row's device that the same plan moves away.
TEST(Plan, SwapsAndRotationsOfAddressesAreOnePlan)
{
    // In the third plan the device at .11 gets no new IP but turns DHCP on, which counts as
    // leaving. The first row may therefore take .11, unlike the refused case where DHCP is off.
    const char* const plans[] = {
        "device,ip\n198.18.1.10,198.18.1.11\n198.18.1.11,198.18.1.10\n",
        "device,ip\n198.18.1.10,198.18.1.11\n198.18.1.11,198.18.1.12\n198.18.1.12,198.18.1.10\n",
        "device,ip,dhcp\n198.18.1.10,198.18.1.11,\n198.18.1.11,,on\n",
    };
    for (const char* text : plans) {
        const auto parsed = parsePlan(text);
        EXPECT_TRUE(std::holds_alternative<Plan>(parsed)) << text;
    }
}

} // namespace
} // namespace korvane
