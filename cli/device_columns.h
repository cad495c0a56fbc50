#pragma once

#include "form/fields.h"
#include "platform/device_reader.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvane {

// One column of the table, the CSV and the JSON, in the order they show.
struct Column {
    QString key;
    QString heading;  // table heading: the window's field labels
    std::function<QJsonValue(const DeviceReading&)> value;  // undefined: the block never came
    std::function<QString(const DeviceReading&)> tableCell;  // none: the value's text, "-" for nothing
    std::function<QString(const DeviceReading&)> csvCell = {};  // none: the value's text
    bool inTable = true;
    bool inCsv = true;
    // The value's JSON text (nothing: undefined), made straight from the
    // reading where making the value first costs too much (the 128 cards of
    // every device); none: the value's JSON.
    std::function<std::optional<QByteArray>(const DeviceReading&)> jsonText = {};
    // In the table only when some device has a value: a rare mark need not
    // widen every table.
    bool inTableWhenUsed = false;
};

// The columns of a device, in the order they show.
const QList<Column>& deviceColumns();

// A value as a CSV cell: numbers in decimal, switches true or false, a list
// of cards separated by blanks; nothing is empty.
QString plainText(const QJsonValue& value);

// A column's cell of the text table: "-" where the value is missing.
QString tableCell(const Column& column, const DeviceReading& reading);

// The texts a backup keeps as bytes beside the text, where they are not UTF-8.
struct TextBytes {
    std::string_view key;  // beside the field's own key
    Field field;
    std::optional<std::string> (*held)(const DeviceRecord&);
};
std::span<const TextBytes> textBytes();

} // namespace korvane
