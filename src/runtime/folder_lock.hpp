// A lock on a folder, which keeps a second copy of the game out of it.
#pragma once

#include <string>

namespace rt {

// An exclusive lock on a folder, held until destroyed or the process ends
// (the kernel drops it when the process dies). One copy of the game per
// data folder. The folder itself is locked, opened read-only: nothing in
// it can be deleted, replaced or made unreadable to undo the lock.
class FolderLock {
public:
    // Unsupported: the file system has no locks (ENOLCK, EOPNOTSUPP).
    enum Outcome { Taken, Busy, Unsupported, Failed };
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    // Busy, Unsupported and Failed carry errno in error().
    Outcome take(const std::string& folder);
    // Whether the lock taken is on `folder`, under any of its names.
    bool holds(const std::string& folder) const;
    int error() const { return error_; }
    static Outcome outcomeOf(int err);

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace rt
