#include "address_cache.h"

#include "platform/private_files.h"
#include "platform/user_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>
#include <system_error>

namespace korvane {

QString addressCachePath()
{
    return userFolder(UserFolder::Cache) + QStringLiteral("/addresses");
}

void rememberAddresses(const QList<DeviceReading>& readings)
{
    const QString path = addressCachePath();
    if (!makePrivateFolder(QFileInfo(path).path()))
        return;
    // Renamed over the list so a completion never reads half of it, but not
    // synced first (as QSaveFile does): a list lost in a crash only costs typing.
    QString written;
    {
        QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
        if (!file.open())
            return;
        QByteArray text;
        for (const DeviceReading& reading : readings)
            text += reading.source.toUtf8() + '\n';
        if (file.write(text) != text.size() || !file.flush())
            return;
        // Windows renames no file that is open, and a temporary file keeps
        // its handle until it is destroyed, close() or not.
        file.setAutoRemove(false);
        written = file.fileName();
    }
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(written.toStdU16String()), std::filesystem::path(path.toStdU16String()),
                            error);
    if (error)
        QFile::remove(written);
}

} // namespace korvane
