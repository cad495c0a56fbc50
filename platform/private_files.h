#pragma once

#include <QFile>
#include <QFileDevice>
#include <QString>

// The program's own files hold card numbers, which open doors, and MACs:
// they are the user's alone (on POSIX systems; elsewhere as the system
// makes them).
namespace korvane {

// Makes the folder and its parents; the folder itself 0700. False when it
// cannot be made.
bool makePrivateFolder(const QString& path);

// Opens the file for appending, made 0600 when new and set so, never through
// a symbolic link. False with errno set (the file's error string on other
// systems) when it cannot.
bool openPrivateForAppend(QFile& file, const QString& path);

// An open file (a QSaveFile before its commit) set to 0600.
void makePrivate(QFileDevice& file);

// Whether two paths name one file: the same file once both exist (links
// followed), the same absolute path otherwise.
bool sameFile(const QString& a, const QString& b);

// Holds an exclusive lock on the folder's ".lock" file while it lives, so
// that programs sharing the folder take turns (flock; LockFileEx on Windows).
class FolderLock {
public:
    explicit FolderLock(const QString& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace korvane
