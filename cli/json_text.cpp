/*
 * Turns JSON values into text in two ways. appendJsonValue writes strings, switches, lists and
 * plain whole numbers itself, calling itself for the items of a list, and hands whatever is left
 * to Qt's writer. jsonText goes to Qt for the whole value, so its lists have no blank after a
 * comma.
 */
#include "json_text.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace korvane {

namespace {

// A string as Qt's JSON writer puts it: quote, backslash and control
// characters escaped, the rest as UTF-8, a lone surrogate as \\u escape.
void appendJsonString(QByteArray& out, const QString& value)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    const QChar* const begin = value.constData();
    const QChar* const end = begin + value.size();
    for (const QChar* c = begin; c != end; ++c) {
        const char16_t u = c->unicode();
        // Printable ASCII is copied as it is, and so is 0x7F, which lies below 0x80 and is not
        // escaped.
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            out += char(u);
            continue;
        }
        if (u < 0x80) {
            out += '\\';
            switch (u) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '\b': out += 'b'; break;
            case '\f': out += 'f'; break;
            case '\n': out += 'n'; break;
            case '\r': out += 'r'; break;
            case '\t': out += 't'; break;
            default:
                out += "u00";
                out += kHex[u >> 4];
                out += kHex[u & 0xF];
            }
            continue;
        }
        // A pair must be converted together, since half of it has no UTF-8 form; the extra step
        // then skips the low half.
        if (c->isHighSurrogate() && c + 1 != end && (c + 1)->isLowSurrogate()) {
            out += QStringView(c, 2).toUtf8();
            ++c;
            continue;
        }
        if (c->isSurrogate()) {
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(u >> shift) & 0xF];
            continue;
        }
        out += QStringView(c, 1).toUtf8();
    }
    out += '"';
}

} // namespace

void appendJsonValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        appendJsonString(out, value.toString());
        return;
    case QJsonValue::Bool:
        out += value.toBool() ? "true" : "false";
        return;
    case QJsonValue::Double:
        // The bound of 2^53 is tested before the cast, which is undefined for a double too large
        // for qint64. So 42.0 prints as 42, while 1.5, -3 and -0.0 go to Qt.
        if (const double number = value.toDouble(); !std::signbit(number) && number < 9007199254740992.0 && number == double(qint64(number))) {
            out += QByteArray::number(qint64(number));
            return;
        }
        break;
    case QJsonValue::Array: {
        out += '[';
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            // ["a","b"] gets a blank after its comma; ["a",1] does not.
            if (i > 0)
                out += items[i - 1].isString() && items[i].isString() ? ", " : ",";
            appendJsonValue(out, items[i]);
        }
        out += ']';
        return;
    }
    default:
        break;
    }
    // A one-element array serialises any value with Qt's own writer.
    const QByteArray compact = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the outer brackets: [1.5] becomes 1.5.
    out += compact.mid(1, compact.size() - 2);
}

QString jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace korvane
