/*
 * Takes an exclusive lock on a folder without waiting, on the folder itself or, where that gives
 * EBADF, on a lock file inside it. The lock lives as long as fd_ stays open. Device and inode are
 * remembered with it, so holds() recognises the folder under another path and notices when a
 * different one has taken its place.
 */
#include "runtime/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace rt {

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

FolderLock::Outcome FolderLock::outcomeOf(int err) {
    if (err == EWOULDBLOCK) return Busy;
    if (err == ENOLCK || err == EOPNOTSUPP) return Unsupported;
    return Failed;
}

// Takes over fd in every case: kept on success, closed otherwise. An earlier lock is let go only
// once the new one is taken.
FolderLock::Outcome FolderLock::lock(int fd) {
    if (flockCall(fd, LOCK_EX | LOCK_NB) == 0) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
        error_ = 0;
        return Taken;
    }
    error_ = errno;
    ::close(fd);
    return outcomeOf(error_);
}

FolderLock::Outcome FolderLock::take(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error_ = errno;
        if (fd >= 0) ::close(fd);
        return Failed;
    }
    Outcome got = lock(fd);
    if (got == Failed && error_ == EBADF) {
        // A folder cannot be opened for writing: its lock file can.
        const std::string file = folder + "/" + kLockFile;
        const int lf = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lf < 0) {
            error_ = errno;
            return Failed;
        }
        got = lock(lf);
    }
    if (got == Taken) {
        // Still the folder's identity from fstat(), even when the lock file carries the lock.
        dev_ = st.st_dev;
        ino_ = st.st_ino;
    }
    return got;
}

bool FolderLock::holds(const std::string& folder) const {
    struct stat other {};
    return fd_ >= 0 && ::stat(folder.c_str(), &other) == 0 && other.st_dev == dev_ && other.st_ino == ino_;
}

// Returns an empty function when no lock is held, so test it before calling. The result keeps the
// pointers, and the locks must outlive it.
std::function<bool()> FolderLock::heldBy(std::vector<const FolderLock*> locks, std::string folder) {
    std::erase_if(locks, [](const FolderLock* l) { return l->fd_ < 0; });
    if (locks.empty()) return {};
    return [locks = std::move(locks), folder = std::move(folder)] {
        return std::any_of(locks.begin(), locks.end(), [&](const FolderLock* l) { return l->holds(folder); });
    };
}

}  // namespace rt
