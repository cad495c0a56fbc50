#include "user_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace korvane {

QString userFolder(UserFolder kind)
{
    const char* variable = kind == UserFolder::State ? "XDG_STATE_HOME" : "XDG_CACHE_HOME";
    const QString base = qEnvironmentVariable(variable);
    if (!base.isEmpty() && !QDir::isRelativePath(base))
        return base + QStringLiteral("/korvane");
#ifdef Q_OS_WIN
    // The local (not roaming) application data: a log and a cache of this
    // machine's own, which must not follow the user to another machine.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/korvane");
#else
    if (kind == UserFolder::Cache)
        return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/korvane");
    return QDir::homePath() + QStringLiteral("/.local/state/korvane");
#endif
}

} // namespace korvane
