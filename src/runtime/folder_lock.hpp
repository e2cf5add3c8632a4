// A lock on a folder, which keeps a second copy of the game out of it.
#pragma once

#include <sys/file.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace rt {

// An exclusive lock on a folder, held until destroyed or the process ends
// (the kernel drops it when the process dies). One copy of the game per
// data folder. The folder itself is locked, opened read-only: nothing in
// it can be deleted, replaced or made unreadable to undo the lock. Where
// the file system locks only files open for writing (NFS, which makes
// flock() a lock on the server), a file kLockFile in the folder is locked
// instead, so that copies on other machines are kept out too.
class FolderLock {
public:
    // Unsupported: the file system has no locks (ENOLCK, EOPNOTSUPP).
    // Unopened: the folder cannot be opened (missing, not a folder, not
    // readable). Failed: it cannot be locked.
    enum Outcome { Taken, Busy, Unsupported, Unopened, Failed };
    static constexpr const char* kLockFile = ".lock";
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // All but Taken carry errno in error(). The folder stays
    // open when the lock is Taken or Unsupported.
    Outcome take(const std::string& folder);
    // The descriptor of the folder, for the calls that work inside it; -1
    // when it is not open.
    int folder() const { return dir_; }
    // Whether `folder` is the one open here, under any of its names.
    bool is(const std::string& folder) const;
    // Whether the lock taken is on `folder`, under any of its names.
    bool holds(const std::string& folder) const { return locked_ && is(folder); }
    // For FileIniStore::folderHeld: whether `folder` is still the one that
    // one of `locks` holds, whatever was done to its path meanwhile; none
    // when no lock was taken (a file system without locks).
    static std::function<bool()> heldBy(std::vector<const FolderLock*> locks, std::string folder);
    int error() const { return error_; }
    static Outcome outcomeOf(int err);
    // flock(2) itself; tests put in one of a file system of their own.
    std::function<int(int fd, int operation)> flockCall = [](int fd, int operation) { return ::flock(fd, operation); };

private:
    // The lock on an open descriptor; an outcome with errno in error_
    // otherwise.
    Outcome lock(int fd);

    void release();

    int dir_ = -1;   // the folder, open read-only
    int file_ = -1;  // its lock file, where the folder itself cannot be locked
    bool locked_ = false;
    int error_ = 0;
    dev_t dev_ = 0;  // the folder open
    ino_t ino_ = 0;
};

}  // namespace rt
