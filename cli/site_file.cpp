#include "site_file.h"

#include "cli/console.h"

#include <QCoreApplication>
#include <QFile>

#include <variant>

namespace korvane {

std::optional<QByteArray> readInputFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        printError(QCoreApplication::translate("CommandLine", "无法读取%1：%2（%3）").arg(what, path, file.errorString()));
        return std::nullopt;
    }
    return file.readAll();
}

std::optional<QList<SavedDevice>> readSiteFile(const QString& path)
{
    const auto text = readInputFile(path, QCoreApplication::translate("CommandLine", "备份文件"));
    if (!text)
        return std::nullopt;
    auto parsed = parseSavedDevices(*text);
    if (const auto* failure = std::get_if<QString>(&parsed)) {
        printError(QCoreApplication::translate("CommandLine", "%1：%2").arg(path, *failure));
        return std::nullopt;
    }
    return std::get<QList<SavedDevice>>(std::move(parsed));
}

} // namespace korvane
