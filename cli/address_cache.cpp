#include "address_cache.h"

#include "platform/private_files.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace korvane {

QString addressCachePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/korvane/addresses");
}

void rememberAddresses(const QList<DeviceReading>& readings)
{
    const QString path = addressCachePath();
    if (!makePrivateFolder(QFileInfo(path).path()))
        return;
    // Written aside and renamed over the list, so a completion never reads
    // half of it; but not forced to disk first (as QSaveFile does): that
    // waits for the disk, which on a busy machine took longer than the scan,
    // and a list lost in a crash only costs typing.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    if (!file.open())
        return;
    QByteArray text;
    for (const DeviceReading& reading : readings)
        text += reading.source.toUtf8() + '\n';
    if (file.write(text) != text.size() || !file.flush())
        return;
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(file.fileName()).toStdString(), QFile::encodeName(path).toStdString(), error);
    if (!error)
        file.setAutoRemove(false);
}

} // namespace korvane
