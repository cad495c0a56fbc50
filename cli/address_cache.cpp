#include "address_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace korvane {

QString addressCachePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/korvane/addresses");
}

void rememberAddresses(const QList<DeviceReading>& readings)
{
    const QString path = addressCachePath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    for (const DeviceReading& reading : readings)
        file.write(reading.source.toUtf8() + '\n');
    file.commit();
}

} // namespace korvane
