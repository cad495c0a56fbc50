#include "plan.h"

#include "form/text_util.h"
#include "protocol/ipv4.h"

#include <map>
#include <optional>

namespace korvane {

namespace {

struct CsvRecord {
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
        const bool blank = record.cells.size() == 1 && trimBlanks(record.cells.front()).empty();
        if (!blank)
            records.push_back(std::move(record));
        record = CsvRecord{line + 1, {}};
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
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
        if (c == '"' && trimBlanks(cell).empty() && !cellStarted) {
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
    if (!cell.empty() || !record.cells.empty())
        endRecord();
    return records;
}

std::string unknownColumnMessage()
{
    std::string message = "未知的列（可用：device";
    for (const FieldInfo& info : kFields)
        message += ", " + std::string(info.key);
    return message + "）";
}

} // namespace

std::variant<Plan, std::vector<PlanError>> parsePlan(std::string_view text)
{
    const auto split = splitCsv(text);
    if (const auto* failure = std::get_if<CsvFailure>(&split))
        return std::vector<PlanError>{{failure->line, {}, {}, "引号没有结束"}};
    const auto& records = std::get<std::vector<CsvRecord>>(split);
    if (records.empty())
        return std::vector<PlanError>{{1, {}, {}, "计划是空的：第一行须是列名，其中有 device 列"}};

    std::vector<PlanError> errors;
    const CsvRecord& header = records.front();
    std::optional<std::size_t> deviceColumn;
    std::vector<const FieldInfo*> fields(header.cells.size(), nullptr);
    std::map<std::string, std::size_t, std::less<>> seen;
    for (std::size_t i = 0; i < header.cells.size(); ++i) {
        const std::string name(trimBlanks(header.cells[i]));
        if (seen.contains(name)) {
            errors.push_back({header.line, name, name, "列名重复"});
            continue;
        }
        seen.emplace(name, i);
        if (name == "device")
            deviceColumn = i;
        else if (const FieldInfo* field = fieldByKey(name))
            fields[i] = field;
        else
            errors.push_back({header.line, name, name, unknownColumnMessage()});
    }
    if (!deviceColumn)
        errors.push_back({header.line, "device", {}, "缺少 device 列"});
    if (!errors.empty())
        return errors;
    if (records.size() == 1)
        return std::vector<PlanError>{{header.line, {}, {}, "计划里没有设备"}};

    Plan plan;
    std::map<std::string, int, std::less<>> deviceLines;
    std::map<std::string, int, std::less<>> newAddressLines;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        if (record.cells.size() != header.cells.size()) {
            errors.push_back({record.line, {}, {},
                              "这一行有 " + std::to_string(record.cells.size()) + " 格，列名有 "
                                  + std::to_string(header.cells.size()) + " 个"});
            continue;
        }
        PlanRow row;
        row.line = record.line;
        const std::string device(trimBlanks(record.cells[*deviceColumn]));
        if (const auto address = Ipv4::parse(device)) {
            row.device = address->toString();
            if (const auto earlier = deviceLines.find(row.device); earlier != deviceLines.end())
                errors.push_back({record.line, "device", device,
                                  "设备重复（第 " + std::to_string(earlier->second) + " 行已有）"});
            else
                deviceLines.emplace(row.device, record.line);
        } else {
            errors.push_back({record.line, "device", device, "ip地址错误"});
        }
        bool cardGiven = false;
        for (std::size_t i = 0; i < record.cells.size(); ++i) {
            if (!fields[i])
                continue;
            const FieldInfo& field = *fields[i];
            const std::string_view cell = trimBlanks(record.cells[i]);
            if (cell.empty())
                continue;
            const std::string column(field.key);
            if (field.kind == FieldKind::Card) {
                if (cardGiven) {
                    errors.push_back({record.line, column, std::string(cell),
                                      std::string(fieldInfo(Field::Card).key) + " 和 "
                                          + std::string(fieldInfo(Field::Card10).key) + " 只能填一个"});
                    continue;
                }
                cardGiven = true;
            }
            if (!setChangeField(row.changes, field.id, cell))
                errors.push_back({record.line, column, std::string(cell), std::string(field.refusal)});
        }
        // Two devices told to take the same address would both answer to it.
        if (row.changes.ip) {
            const std::string ip = row.changes.ip->toString();
            if (const auto earlier = newAddressLines.find(ip); earlier != newAddressLines.end())
                errors.push_back({record.line, "ip", ip,
                                  "新 IP 地址重复（第 " + std::to_string(earlier->second) + " 行已有）"});
            else
                newAddressLines.emplace(ip, record.line);
        }
        plan.rows.push_back(std::move(row));
    }
    if (!errors.empty())
        return errors;
    return plan;
}

std::string formatPlanError(std::string_view file, const PlanError& error)
{
    std::string text(file);
    text += ':' + std::to_string(error.line) + ": ";
    if (!error.column.empty())
        text += error.column + " 列：";
    text += error.message;
    if (!error.value.empty() || !error.column.empty())
        text += "：" + error.value;
    return text;
}

} // namespace korvane
