#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace korvane {

// Appends a value as the tool's JSON shows it: Qt's compact JSON, with a
// blank after the comma between two strings of a list. Values other than
// strings, switches, lists and whole numbers are left to Qt.
void appendJsonValue(QByteArray& out, const QJsonValue& value);

// A value as compact JSON text, as a message quotes it.
QString jsonText(const QJsonValue& value);

} // namespace korvane
