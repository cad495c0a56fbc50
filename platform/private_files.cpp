#include "private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include <io.h>
#include <string>
#include <windows.h>
#endif

namespace korvane {

bool makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        return false;
#ifdef Q_OS_UNIX
    // Card numbers open doors: the folder is the user's alone.
    ::chmod(QFile::encodeName(path).constData(), 0700);
#endif
    return true;
}

bool openPrivateForAppend(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    // A link put where the log goes would have the lines written elsewhere.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::fchmod(fd, 0600);
    return file.open(fd, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
#else
    file.setFileName(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
#endif
}

FolderLock::FolderLock(const QString& folder)
{
#ifdef Q_OS_UNIX
    fd_ = ::open(QFile::encodeName(folder + QStringLiteral("/.lock")).constData(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        ::flock(fd_, LOCK_EX);
#elif defined(Q_OS_WIN)
    // Windows renames no file that another program holds open, and opens
    // none that is being renamed: the programs take turns here as well.
    const std::wstring path = QDir::toNativeSeparators(folder + QStringLiteral("/.lock")).toStdWString();
    const HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    OVERLAPPED whole{};
    ::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole);
    // Kept as a descriptor that closing releases, as on POSIX systems.
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), 0);
    if (fd_ < 0)
        ::CloseHandle(handle);
#else
    Q_UNUSED(folder);
#endif
}

FolderLock::~FolderLock()
{
#ifdef Q_OS_UNIX
    if (fd_ >= 0)
        ::close(fd_);
#elif defined(Q_OS_WIN)
    if (fd_ >= 0)
        _close(fd_);
#endif
}

void makePrivate(QFileDevice& file)
{
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a), second(b);
    if (first.exists() && second.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return first.absoluteFilePath() == second.absoluteFilePath();
}

} // namespace korvane
