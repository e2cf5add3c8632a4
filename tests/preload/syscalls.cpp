// Loaded into the game (LD_PRELOAD) by the tests that need the system to
// behave as this machine does not:
// - TAMBERLO_TEST_FSYNC_MS: every fsync(2) of a regular file waits so many
//   milliseconds, and the first one makes the file TAMBERLO_TEST_FSYNC_MARK
//   first, so that the test knows a save is on its way to the disk;
// - TAMBERLO_TEST_NO_LOCKS: flock(2) fails with ENOLCK, as on a file
//   system without locks;
// - TAMBERLO_TEST_NFS_LOCKS: flock(2) of a folder fails with EBADF, as on
//   NFS, which locks only files open for writing;
// - TAMBERLO_TEST_SWAP_ON_LOCK=DATA:AWAY:OTHER: once the folder DATA is
//   locked, it is moved to AWAY and the folder OTHER put in its place, as
//   another program could do at that instant.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    static std::atomic<bool> marked{false};
    struct stat st {};
    const char* ms = std::getenv("TAMBERLO_TEST_FSYNC_MS");
    if (ms != nullptr && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const char* mark = std::getenv("TAMBERLO_TEST_FSYNC_MARK");
        if (mark != nullptr && !marked.exchange(true)) {
            const int m = ::open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            if (m >= 0) ::close(m);
        }
        const long wait = std::atol(ms);
        timespec t{wait / 1000, (wait % 1000) * 1000000};
        while (::nanosleep(&t, &t) != 0) {
        }
    }
    return real(fd);
}

extern "C" int flock(int fd, int operation) {
    using Flock = int (*)(int, int);
    static const auto real = reinterpret_cast<Flock>(::dlsym(RTLD_NEXT, "flock"));
    if (std::getenv("TAMBERLO_TEST_NO_LOCKS") != nullptr) {
        errno = ENOLCK;
        return -1;
    }
    struct stat st {};
    if (std::getenv("TAMBERLO_TEST_NFS_LOCKS") != nullptr && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EBADF;
        return -1;
    }
    const int r = real(fd, operation);
    static std::atomic<bool> swapped{false};
    const char* swap = std::getenv("TAMBERLO_TEST_SWAP_ON_LOCK");
    if (r == 0 && swap != nullptr && !swapped.load()) {
        const std::string paths = swap;
        const auto a = paths.find(':'), b = paths.rfind(':');
        const std::string data = paths.substr(0, a), away = paths.substr(a + 1, b - a - 1), other = paths.substr(b + 1);
        char locked[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), locked, sizeof locked);
        if (n > 0 && std::string(locked, static_cast<std::size_t>(n)) == data && !swapped.exchange(true)) {
            ::rename(data.c_str(), away.c_str());
            ::rename(other.c_str(), data.c_str());
        }
    }
    return r;
}
