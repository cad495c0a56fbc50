#include "change_report.h"

#include "platform/change_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane {

QByteArray changeReportJson(const QList<DeviceResult>& results)
{
    QJsonArray devices;
    for (const DeviceResult& device : results) {
        QJsonObject fields;
        for (const WrittenField& field : device.fields)
            fields.insert(QLatin1String(field.key.data(), static_cast<qsizetype>(field.key.size())),
                          QJsonObject{{QStringLiteral("before"), ChangeLog::fieldValue(field.key, field.before)},
                                      {QStringLiteral("after"), ChangeLog::fieldValue(field.key, field.after)}});
        QJsonObject object{
            {QStringLiteral("address"), device.address},
            {QStringLiteral("mac"), device.mac.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(device.mac)},
            {QStringLiteral("result"), device.result},
            {QStringLiteral("fields"), fields},
            {QStringLiteral("message"), device.message},
        };
        if (device.rebooted)
            object.insert(QStringLiteral("rebooted"), *device.rebooted);
        devices.append(object);
    }
    return QJsonDocument(devices).toJson(QJsonDocument::Indented);
}

} // namespace korvane
