/*
 * Puts a non-blocking exclusive flock on a folder's own descriptor, and on a lock file inside it
 * when the folder's descriptor is refused with EBADF. take() first drops whatever was held, and
 * stores the descriptors with the folder's device and inode only if the outcome is Taken or
 * Unsupported. is() and the function heldBy() returns later compare that identity with what a path
 * leads to at that moment.
 */
#include "runtime/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "runtime/files.hpp"

namespace rt {

FolderLock::~FolderLock() { release(); }

void FolderLock::release() {
    if (file_ >= 0) ::close(file_);
    if (dir_ >= 0) ::close(dir_);
    file_ = dir_ = -1;
    locked_ = false;
}

FolderLock::Outcome FolderLock::outcomeOf(int err) {
    if (err == EWOULDBLOCK) return Busy;
    if (err == ENOLCK || err == EOPNOTSUPP) return Unsupported;
    return Failed;
}

FolderLock::Outcome FolderLock::lock(int fd) {
    if (flockCall(fd, LOCK_EX | LOCK_NB) == 0) {
        error_ = 0;
        return Taken;
    }
    error_ = errno;
    return outcomeOf(error_);
}

FolderLock::Outcome FolderLock::take(const std::string& folder) {
    release();
    const int fd = openFolder(folder);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        // Copied before close(), which may overwrite errno.
        error_ = errno;
        if (fd >= 0) ::close(fd);
        return Unopened;
    }
    Outcome got = lock(fd);
    int file = -1;
    if (got == Failed && error_ == EBADF) {
        // A folder cannot be opened for writing: its lock file can. Never
        // through a link, which could make or lock a file elsewhere.
        file = ::openat(fd, kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (file < 0) {
            error_ = errno;
            ::close(fd);
            return Failed;
        }
        got = lock(file);
    }
    if (got != Taken && got != Unsupported) {
        if (file >= 0) ::close(file);
        ::close(fd);
        return got;
    }
    dir_ = fd;
    file_ = file;
    // After Unsupported the folder stays open with this false, so folder() works while holds()
    // answers false.
    locked_ = got == Taken;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return got;
}

bool FolderLock::is(const std::string& folder) const {
    struct stat other {};
    // Inode numbers are unique only within one file system, so the device must match too.
    return dir_ >= 0 && ::stat(folder.c_str(), &other) == 0 && other.st_dev == dev_ && other.st_ino == ino_;
}

std::function<bool()> FolderLock::heldBy(std::vector<const FolderLock*> locks, std::string folder) {
    // The returned function keeps these pointers, so the locks must outlive it.
    std::erase_if(locks, [](const FolderLock* l) { return !l->locked_; });
    if (locks.empty()) return {};
    return [locks = std::move(locks), folder = std::move(folder)] {
        return std::any_of(locks.begin(), locks.end(), [&](const FolderLock* l) { return l->holds(folder); });
    };
}

}  // namespace rt
