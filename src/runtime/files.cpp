/*
 * Reads files whole under a size limit and replaces them through a temporary file. Failed system
 * calls leave their cause in errno, which faultOf() turns into an IniFault, so errno has to be
 * read before any clean-up call can overwrite it. A replace depends on its order: check the old
 * file, fill and sync the temporary, rename, sync the folder. Temporaries share a name prefix, by
 * which removeStaleTemporaries() later finds the abandoned ones.
 */
#include "runtime/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>

namespace rt {

namespace {

constexpr const char* kTemporaryInfix = ".tmp-";

// The folder part of a path, never empty: "a.ini" gives ".", "/a.ini" gives "/", "/x/a.ini" gives
// "/x".
std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// write() may accept fewer bytes than asked, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated. On false, errno tells why.
bool writeAll(int fd, const char* data, std::size_t len) {
    while (len > 0) {
        ssize_t w = ::write(fd, data, len);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += w;
        len -= static_cast<std::size_t>(w);
    }
    return true;
}

IniFault notRegular() { return {IniFault::NotRegularFile, "not a regular file"}; }
IniFault ownerNotKept() { return {IniFault::Permission, "its owner and group cannot be kept"}; }

// Scatters nearby inputs over all 64 bits. Each step can be undone, so two different inputs never
// give the same result.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A new file "<path>.tmp-" and six letters, made with `mode` less the
// umask; -1 with errno when none can be made.
int createTemporary(const std::string& path, mode_t mode, std::string& name) {
    // Separates calls of one process that read the same clock value.
    static std::atomic<std::uint64_t> serial{0};
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t seed = mix(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ serial.fetch_add(1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = path + kTemporaryInfix;
        // The seed moves on with each attempt, while v is a copy used up by the divisions that
        // pick the letters.
        std::uint64_t v = seed = mix(seed);
        for (int i = 0; i < 6; ++i, v /= 62) candidate.push_back(letters[v % 62]);
        // O_EXCL makes open() fail if the name exists, even as a symbolic link, so a file of
        // another writer is never opened here. Only that failure is worth another name.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

IniFault faultOf(int err) {
    IniFault f;
    f.reason = std::strerror(err);
    switch (err) {
        case ENOENT:
        case ENOTDIR: f.kind = IniFault::Folder; break;
        case EACCES:
        case EPERM:
        case EROFS: f.kind = IniFault::Permission; break;
        case ENOSPC:
        case EDQUOT: f.kind = IniFault::DiskFull; break;
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST: f.kind = IniFault::NotRegularFile; break;
        default: f.kind = IniFault::Io; break;
    }
    return f;
}

IniFault tooLarge() { return {IniFault::TooLarge, "larger than 16 MB"}; }

// The whole file into `data`, in one buffer of its size; a missing file (or
// folder) is empty. Nothing past `limit` is read.
IniFault readFile(const std::string& path, std::int64_t limit, std::string& data) {
    // Non-blocking, so that a pipe in the file's place cannot stall the game.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? IniFault{} : faultOf(errno);
    IniFault f;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        f = faultOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        f = notRegular();
    } else if (st.st_size > limit) {
        f = tooLarge();
    } else {
        // One byte more than it has, to see a file that grew meanwhile.
        data.resize(static_cast<std::size_t>(st.st_size) + 1);
        // A file of 10 bytes gets a buffer of 11: one read brings 10, the next finds the end, and
        // nothing is resized. If it grew, the full buffer doubles to 22, capped at limit + 1;
        // filling that last byte proves the file too large.
        std::size_t got = 0;
        for (;;) {
            if (got == data.size()) {
                if (static_cast<std::int64_t>(got) > limit) {
                    f = tooLarge();
                    break;
                }
                data.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(got) * 2, limit + 1)));
            }
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f = faultOf(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        // Cuts off the spare byte, and more if the file shrank after fstat().
        data.resize(got);
    }
    ::close(fd);
    if (f) data = std::string();
    return f;
}

const char* stepName(WriteStep s) {
    switch (s) {
        case WriteStep::CreateTemp: return "create the temporary file";
        case WriteStep::WriteData: return "write the data";
        case WriteStep::Sync: return "sync the temporary file";
        case WriteStep::Rename: return "rename it over the file";
        case WriteStep::SyncDir: return "sync the folder";
    }
    return "?";
}

// readlink() fails on anything that is not a link, which ends the walk. rename() would replace a
// link itself, so a caller that wants to keep the link resolves the path first.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        // A completely filled buffer may hold a cut-off target, so it is not followed.
        if (n < 0 || n == static_cast<ssize_t>(sizeof buf)) return path;
        std::string target(buf, static_cast<std::size_t>(n));
        // A relative target counts from the link's own folder: "/a/s.ini" leading to "../b/s.ini"
        // becomes "/a/../b/s.ini".
        path = target.front() == '/' ? target : dirOf(path) + "/" + target;
    }
    return path;  // a loop: open() fails and says so
}

IniFault writeFileAtomically(const std::string& path, const std::string& data, const WriteSeam& seam) {
    auto run = [&](WriteStep s, const std::function<int()>& step) { return seam ? seam(s, step) : step(); };
    struct stat old {};
    bool replacing = false;
    // rename() asks for write permission on the folder, not on the file it replaces, so the file's
    // own permission has to be tested here.
    if (::stat(path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) return notRegular();
        // A file made read-only stays as the player made it.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return faultOf(errno);
        replacing = true;
    } else if (errno != ENOENT) {
        return faultOf(errno);
    }

    std::string name;
    int fd = -1;
    // The fault is built from errno before this runs, so close() and unlink() cannot disturb it.
    // An empty name means that no temporary was made.
    auto fail = [&](IniFault f) {
        if (fd >= 0) ::close(fd);
        if (!name.empty()) ::unlink(name.c_str());
        return f;
    };
    // A new file is made as any program makes one, 0666 less the umask; the
    // one that replaces a file is private until it has that file's owner
    // and mode, before it holds anything.
    if (run(WriteStep::CreateTemp, [&] {
            fd = createTemporary(path, replacing ? 0600 : 0666, name);
            return fd < 0 ? -1 : 0;
        }) != 0)
        return fail(faultOf(errno));
    if (replacing) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) return fail(faultOf(errno));
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            return fail(ownerNotKept());
        // Comes after fchown(), which may clear the set-user-ID and set-group-ID bits. The mask
        // drops the file type: 0100644 becomes 0644.
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(faultOf(errno));
    }
    if (run(WriteStep::WriteData, [&] { return writeAll(fd, data.data(), data.size()) ? 0 : -1; }) != 0)
        return fail(faultOf(errno));
    // Without this sync before the rename, a power loss could leave the new name on a file whose
    // data never reached the disk.
    if (run(WriteStep::Sync, [&] { return ::fsync(fd); }) != 0) return fail(faultOf(errno));
    const int closed = ::close(fd);
    // Cleared even if close() failed, so that fail() does not close the same number twice.
    fd = -1;
    if (closed != 0) return fail(faultOf(errno));
    if (run(WriteStep::Rename, [&] { return ::rename(name.c_str(), path.c_str()); }) != 0) return fail(faultOf(errno));
    // The new file is in place, but until the folder is synced a power loss
    // may bring the old one back: that is a save that failed.
    if (run(WriteStep::SyncDir, [&] {
            const int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd < 0) return -1;
            const int r = ::fsync(dfd);
            // Kept across close(), which may change errno before the caller reads it.
            const int err = errno;
            ::close(dfd);
            errno = err;
            return r;
        }) != 0)
        return faultOf(errno);
    return {};
}

void removeStaleTemporaries(const std::string& path, std::chrono::seconds olderThan) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path);
    const std::string prefix = target.filename().string() + kTemporaryInfix;
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto now = fs::file_time_type::clock::now();
    // A failure on one entry does not stop the walk, because increment() sets ec afresh; a failure
    // to list the folder does.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
        const auto written = it->last_write_time(ec);
        // The age test spares the temporary of a writer that may still be at work.
        if (!ec && now - written > olderThan) fs::remove(it->path(), ec);
    }
}

}  // namespace rt
