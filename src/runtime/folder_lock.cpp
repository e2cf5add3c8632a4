#include "runtime/folder_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

FolderLock::Outcome FolderLock::take(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        ::close(fd);
        return outcomeOf(error_);
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    error_ = 0;
    return Taken;
}

bool FolderLock::holds(const std::string& folder) const {
    struct stat held {}, other {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(folder.c_str(), &other) == 0 && held.st_dev == other.st_dev &&
           held.st_ino == other.st_ino;
}

}  // namespace rt
