#include "plan.h"

#include "cli/mac_text.h"
#include "form/text_util.h"
#include "protocol/ipv4.h"
#include "form/wording.h"

#include <algorithm>
#include <map>
#include <optional>

namespace korvane {

namespace {

struct CsvRecord {
    // The line where the record starts; a quoted cell with line breaks can carry it over several
    // lines.
    int line = 0;
    std::vector<std::string> cells;
};

struct CsvFailure {
    int line = 0;
};

// Splits CSV text into records. Gives the line of an unterminated quote.
std::variant<std::vector<CsvRecord>, CsvFailure> splitCsv(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))  // spreadsheet programs save a byte order mark
        text.remove_prefix(3);
    std::vector<CsvRecord> records;
    CsvRecord record{1, {}};
    std::string cell;
    bool quoted = false;
    // Set once a quoted cell has opened, so that a later quote in the same cell is plain text even
    // if the quoted part was empty.
    bool cellStarted = false;
    int line = 1;
    int quoteLine = 0;
    const auto endCell = [&] {
        record.cells.push_back(cell);
        cell.clear();
        cellStarted = false;
    };
    const auto endRecord = [&] {
        endCell();
        // A spreadsheet saves an emptied row as a row of commas.
        const bool blank = std::all_of(record.cells.begin(), record.cells.end(),
                                       [](const std::string& c) { return trimWhiteSpace(c).empty(); });
        if (!blank)
            records.push_back(std::move(record));
        record = CsvRecord{line + 1, {}};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a""b" gives a"b. The extra step skips
            // the second quote, which would otherwise close the cell.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                if (c == '\n')
                    ++line;
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only when nothing but blanks came before it, and those
        // blanks are dropped. In 5"x the quote is ordinary text.
        if (c == '"' && trimWhiteSpace(cell).empty() && !cellStarted) {
            cell.clear();
            quoted = true;
            cellStarted = true;
            quoteLine = line;
        } else if (c == ',') {
            endCell();
        } else if (c == '\n') {
            endRecord();
            ++line;
        } else if (c == '\r') {
            // Windows line ends: the \n that follows ends the record.
        } else {
            cell += c;
        }
    }
    if (quoted)
        return CsvFailure{quoteLine};
    // The last record may lack a line break. After a final \n both are empty, and no extra record
    // is made.
    if (!cell.empty() || !record.cells.empty())
        endRecord();
    return records;
}

// Where a refusal in a plan is: its line.
std::string lineText(int line)
{
    return std::to_string(line);
}

std::string unknownColumnMessage()
{
    // Built from kFields, so a field added there shows up in the message by itself.
    std::string columns = "device";
    for (const FieldInfo& info : kFields)
        columns += ", " + std::string(info.key);
    return fillIn(words("CommandLine", "未知的列（可用：%1）"), {columns});
}

// A device column cell as the row names its device: the address in dotted
// form or the MAC as normalizedMacText() gives it.
std::optional<std::string> deviceName(std::string_view cell)
{
    // Both forms are normalized because the result serves as the key for finding duplicates:
    // 02-4b-56-12-01-0a and 02:4B:56:12:01:0A must give the same text.
    if (const auto address = Ipv4::parse(cell))
        return address->toString();
    return normalizedMacText(cell);
}

} // namespace

std::variant<Plan, std::vector<Refusal>> parsePlan(std::string_view text, PlanTargets targets)
{
    const bool inOrder = targets == PlanTargets::RowsInOrder;
    const auto split = splitCsv(text);
    if (const auto* failure = std::get_if<CsvFailure>(&split))
        return std::vector<Refusal>{{lineText(failure->line), {}, {}, words("CommandLine", "引号没有结束")}};
    const auto& records = std::get<std::vector<CsvRecord>>(split);
    if (records.empty())
        return std::vector<Refusal>{{lineText(1), {}, {}, words("CommandLine", "计划是空的：第一行须是列名，其中有 device 列")}};

    std::vector<Refusal> errors;
    const CsvRecord& header = records.front();
    std::optional<std::size_t> deviceColumn;
    std::optional<std::size_t> macColumn;  // rows in order: the unit each row is for
    std::vector<const FieldInfo*> fields(header.cells.size(), nullptr);
    std::map<std::string, std::size_t, std::less<>> seen;
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        const std::string name(trimWhiteSpace(header.cells[i]));
        if (seen.contains(name)) {
            errors.push_back({lineText(header.line), name, name, words("CommandLine", "列名重复")});
            continue;
        }
        seen.emplace(name, i);
        if (name == "device")
            deviceColumn = i;
        else if (name == "mac" && inOrder)
            macColumn = i;
        else if (const FieldInfo* field = fieldByKey(name))
            fields[i] = field;
        else
            errors.push_back({lineText(header.line), name, name, unknownColumnMessage()});
    }
    if (!deviceColumn && !inOrder)
        errors.push_back({lineText(header.line), "device", {}, words("CommandLine", "缺少 device 列")});
    if (deviceColumn && inOrder)
        errors.push_back({lineText(header.line), "device", "device", words("CommandLine", "这个计划按行的顺序用于依次出现的设备，不要 device 列")});
    const bool ipColumn = std::any_of(fields.begin(), fields.end(), [](const FieldInfo* f) { return f && f->id == Field::Ip; });
    if (inOrder && !ipColumn)
        errors.push_back({lineText(header.line), "ip", {}, words("CommandLine", "缺少 ip 列：每台设备都要离开出厂地址")});
    if (!errors.empty())
        return errors;
    if (records.size() == 1)
        return std::vector<Refusal>{{lineText(header.line), {}, {}, words("CommandLine", "计划里没有设备")}};

    Plan plan;
    std::map<std::string, int, std::less<>> deviceLines;
    std::map<std::string, int, std::less<>> newAddressLines;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.cells.size() != header.cells.size()) {
            errors.push_back({lineText(record.line), {}, {},
                              fillIn(words("CommandLine", "这一行有 %1 格，列名有 %2 个"),
                                     {std::to_string(record.cells.size()), std::to_string(header.cells.size())})});
            continue;
        }
        PlanRow row;
        row.line = record.line;
        const std::string device(inOrder ? std::string_view() : trimWhiteSpace(record.cells[*deviceColumn]));
        if (macColumn) {
            const std::string_view cell = trimWhiteSpace(record.cells[*macColumn]);
            if (const auto mac = normalizedMacText(cell)) {
                row.device = *mac;
                if (const auto earlier = deviceLines.find(row.device); earlier != deviceLines.end())
                    errors.push_back({lineText(record.line), "mac", std::string(cell),
                                      fillIn(words("CommandLine", "设备重复（第 %1 行已有）"), {std::to_string(earlier->second)})});
                else
                    deviceLines.emplace(row.device, record.line);
            } else {
                errors.push_back({lineText(record.line), "mac", std::string(cell), words("CommandLine", "不是 MAC")});
            }
        } else if (inOrder) {
            // The device is whichever answers next.
        } else if (const auto address = deviceName(device)) {
            row.device = *address;
            if (const auto earlier = deviceLines.find(row.device); earlier != deviceLines.end())
                errors.push_back({lineText(record.line), "device", device,
                                  fillIn(words("CommandLine", "设备重复（第 %1 行已有）"), {std::to_string(earlier->second)})});
            else
                deviceLines.emplace(row.device, record.line);
        } else {
            errors.push_back({lineText(record.line), "device", device, words("CommandLine", "不是设备地址或 MAC")});
        }
        bool cardGiven = false;
        for (std::size_t i = 0; i < record.cells.size(); ++i) {
            if (!fields[i])
                continue;
            const FieldInfo& field = *fields[i];
            const std::string_view cell = trimWhiteSpace(record.cells[i]);
            if (cell.empty())
                continue;
            const std::string column(field.key);
            if (field.kind == FieldKind::Card) {
                if (cardGiven) {
                    errors.push_back({lineText(record.line), column, std::string(cell),
                                      fillIn(words("CommandLine", "%1 和 %2 只能填一个"),
                                             {fieldInfo(Field::Card).key, fieldInfo(Field::Card10).key})});
                    continue;
                }
                cardGiven = true;
            }
            if (!setChangeField(row.changes, field.id, cell))
                errors.push_back(fieldRefusal(field.id, lineText(record.line), cell));
        }
        if (inOrder && !row.changes.ip)
            errors.push_back({lineText(record.line), "ip", {}, words("CommandLine", "每一行都要有新 IP 地址")});
        // Two devices told to take the same address would both answer to it.
        if (row.changes.ip) {
            const std::string ip = row.changes.ip->toString();
            if (const auto earlier = newAddressLines.find(ip); earlier != newAddressLines.end())
                errors.push_back({lineText(record.line), "ip", ip,
                                  fillIn(words("CommandLine", "新 IP 地址重复（第 %1 行已有）"), {std::to_string(earlier->second)})});
            else
                newAddressLines.emplace(ip, record.line);
        }
        plan.rows.push_back(std::move(row));
    }
    // A device keeps answering from its present address until it reboots:
    // another device given that address would share it with it, unless the
    // plan moves that device away too (a swap, a rotation).
    const auto leaves = [&plan](int line) {
        const auto holder = std::find_if(plan.rows.begin(), plan.rows.end(), [line](const PlanRow& r) { return r.line == line; });
        return holder != plan.rows.end()
            && (holder->changes.dhcp.value_or(false) || (holder->changes.ip && holder->changes.ip->toString() != holder->device));
    };
    for (const PlanRow& row : plan.rows) {
        if (!row.changes.ip)
            continue;
        const std::string ip = row.changes.ip->toString();
        if (const auto holder = deviceLines.find(ip);
            holder != deviceLines.end() && holder->second != row.line && !leaves(holder->second))
            errors.push_back({lineText(row.line), "ip", ip,
                              fillIn(words("CommandLine", "第 %1 行的设备正在用这个地址"), {std::to_string(holder->second)})});
    }
    if (!errors.empty()) {
        std::stable_sort(errors.begin(), errors.end(), [](const Refusal& a, const Refusal& b) {
            return std::stoi(a.where) < std::stoi(b.where);
        });
        return errors;
    }
    return plan;
}

// Gives "file:line: ", the column if there is one, the message and the value. A refusal of a whole
// row has neither column nor value and ends with the message; one with a column but an empty value
// still gets the closing colon.
std::string formatPlanError(std::string_view file, const Refusal& error)
{
    std::string text(file);
    text += ':' + error.where + ": ";
    if (!error.field.empty())
        text += fillIn(words("CommandLine", "%1 列："), {error.field});
    text += error.message;
    if (!error.value.empty() || !error.field.empty())
        text += fillIn(words("CommandLine", "：%1"), {error.value});
    return text;
}

} // namespace korvane
