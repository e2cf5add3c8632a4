/*
 * Reads a file whole within a size limit, and replaces a file so that its name leads to either the
 * old content or the new, not a mixture. A write fills a temporary file in the same folder, syncs
 * it, renames it over the target and syncs the folder. Temporaries left by a run that was cut off
 * are collected later by removeStaleTemporaries. Failures come back as an IniFault, mostly
 * translated from errno, so errno must be read before another call can change it.
 */
#include "runtime/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <string_view>

namespace rt {

namespace {

// Creation and clean-up share this infix; if they differed, leftovers would not be found.
constexpr const char* kTemporaryInfix = ".tmp-";

// A write may accept fewer bytes than asked: of 10 bytes with 4 taken, the next call offers the
// remaining 6. On false, errno holds the reason for the caller.
bool writeAll(const FileCalls& calls, int fd, const char* data, std::size_t len) {
    while (len > 0) {
        const ssize_t w = calls.write(fd, data, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;  // no progress: it would never end
            return false;
        }
        data += w;
        len -= static_cast<std::size_t>(w);
    }
    return true;
}

IniFault notRegular() { return {IniFault::NotRegularFile, "not a regular file"}; }
IniFault ownerNotKept() { return {IniFault::Permission, "its owner and group cannot be kept"}; }

// Spreads small differences in the input over the whole word, so that seeds taken close together
// give unlike names. The arithmetic is unsigned, so overflow simply wraps.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A new file "<name>.tmp-" and six letters in `dir`, made with `mode` less
// the umask; -1 with errno when none can be made.
int createTemporary(const FileCalls& calls, int dir, const std::string& name, mode_t mode, std::string& made) {
    static std::atomic<std::uint64_t> serial{0};
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // The clock separates runs, the process id separates processes running at once, and the serial
    // separates calls within one process.
    std::uint64_t seed = mix(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ serial.fetch_add(1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = name + kTemporaryInfix;
        std::uint64_t v = seed = mix(seed);
        // Each letter is one base-62 digit of v: remainder 0 gives 'a', 26 gives 'A' and 61 gives
        // '9'.
        for (int i = 0; i < 6; ++i, v /= 62) candidate.push_back(letters[v % 62]);
        // O_EXCL refuses a name that already exists, so a file of another writer is never opened
        // here. Only that refusal leads to another attempt.
        const int fd = calls.create(dir, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            made = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

}  // namespace

// The defaults forward to the system. Rename takes one folder for both names, which keeps the
// temporary and its target together, and access tests the effective user, as opening a file does.
FileCalls::FileCalls()
    : openFolder([](const char* path) { return rt::openFolder(path); }),
      open([](int dir, const char* name, int flags) { return ::openat(dir, name, flags); }),
      create([](int dir, const char* name, int flags, mode_t mode) { return ::openat(dir, name, flags, mode); }),
      read([](int fd, void* data, std::size_t n) { return ::read(fd, data, n); }),
      write([](int fd, const void* data, std::size_t n) { return ::write(fd, data, n); }),
      fsync([](int fd) { return ::fsync(fd); }),
      close([](int fd) { return ::close(fd); }),
      syncFolder([](int dir) { return ::fsync(dir); }),
      rename([](int dir, const char* from, const char* to) { return ::renameat(dir, from, dir, to); }),
      remove([](int dir, const char* name) { return ::unlinkat(dir, name, 0); }),
      stat([](int dir, const char* name, struct stat* st, int flags) { return ::fstatat(dir, name, st, flags); }),
      fstat([](int fd, struct stat* st) { return ::fstat(fd, st); }),
      access([](int dir, const char* name, int mode) { return ::faccessat(dir, name, mode, AT_EACCESS); }),
      chown([](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }),
      chmod([](int fd, mode_t mode) { return ::fchmod(fd, mode); }) {}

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

int openFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

IniFault readFile(int dir, const std::string& name, std::int64_t limit, std::string& data, const FileCalls& calls) {
    // Non-blocking, so that a pipe in the file's place cannot stall the game.
    const int fd = calls.open(dir, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // A missing file is not a fault: the result is an empty IniFault and data keeps what it held.
    if (fd < 0) return errno == ENOENT ? IniFault{} : faultOf(errno);
    IniFault f;
    struct stat st {};
    // Asking the open descriptor, not the name, describes the very file being read, even if the
    // name is replaced meanwhile.
    if (calls.fstat(fd, &st) != 0) {
        f = faultOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        f = notRegular();
    } else if (st.st_size > limit) {
        f = tooLarge();
    } else {
        // One byte more than it has, to see a file that grew meanwhile.
        data.resize(static_cast<std::size_t>(st.st_size) + 1);
        std::size_t got = 0;
        for (;;) {
            // A full buffer means the file grew. With a limit of 100 and a size of 60, the buffer
            // starts at 61 and then grows to 101, not 122; filling all 101 proves the file too
            // large, while exactly 100 bytes still pass.
            if (got == data.size()) {
                if (static_cast<std::int64_t>(got) > limit) {
                    f = tooLarge();
                    break;
                }
                data.resize(static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(got) * 2, limit + 1)));
            }
            const ssize_t n = calls.read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f = faultOf(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
    }
    ::close(fd);
    // Bytes read before a failure are dropped, so a fault never comes with partial content.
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

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // Without this case "/game.ini" would give an empty folder name.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Renaming over a link replaces the link itself, so a caller that wants to keep it needs the path
// this returns. A relative target counts from the link's folder: "/a/game.ini" pointing to
// "b/x.ini" gives "/a/b/x.ini".
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        // Failure is the usual end, as readlink rejects anything that is not a link. A completely
        // filled buffer may hold a cut-off target, so it is not followed.
        if (n < 0 || n == static_cast<ssize_t>(sizeof buf)) return path;
        std::string target(buf, static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;  // a loop: open() fails and says so
}

// Every return before the rename leaves the old file's content untouched.
IniFault writeFileAtomically(int dir, const std::string& name, const std::string& data, const WriteSeam& seam,
                             const FileCalls& calls) {
    // A seam may wrap each step or stand in for it. One that reports failure must leave errno set,
    // because the fault is built from it.
    auto run = [&](WriteStep s, const std::function<int()>& step) { return seam ? seam(s, step) : step(); };
    struct stat old {};
    bool replacing = false;
    if (calls.stat(dir, name.c_str(), &old, 0) == 0) {
        if (!S_ISREG(old.st_mode)) return notRegular();
        // A file made read-only stays as the player made it.
        if (calls.access(dir, name.c_str(), W_OK) != 0) return faultOf(errno);
        replacing = true;
    } else if (errno != ENOENT) {
        return faultOf(errno);
    }

    std::string temporary;
    int fd = -1;
    // What a write that fails or throws (no memory) before its rename
    // leaves goes with it: the temporary file and its descriptor.
    struct Leftovers {
        const FileCalls& calls;
        int dir;
        int& fd;
        std::string& temporary;
        // The references show the values at the moment of leaving, so setting fd to -1 and
        // clearing temporary switch off the matching clean-up. A returned fault is built before
        // this runs, so these calls cannot change its errno.
        ~Leftovers() {
            if (fd >= 0) calls.close(fd);
            if (!temporary.empty()) calls.remove(dir, temporary.c_str());
        }
    } leftovers{calls, dir, fd, temporary};
    // A new file is made as any program makes one, 0666 less the umask; the
    // one that replaces a file is private until it has that file's owner
    // and mode, before it holds anything.
    if (run(WriteStep::CreateTemp, [&] {
            fd = createTemporary(calls, dir, name, replacing ? 0600 : 0666, temporary);
            return fd < 0 ? -1 : 0;
        }) != 0)
        return faultOf(errno);
    if (replacing) {
        struct stat made {};
        if (calls.fstat(fd, &made) != 0) return faultOf(errno);
        // Ownership is changed only when it differs, since giving a file away usually needs
        // privileges. It comes before the mode because chown may clear the set-user-ID and
        // set-group-ID bits.
        if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && calls.chown(fd, old.st_uid, old.st_gid) != 0)
            return ownerNotKept();
        // The mask keeps the permission and special bits and drops the file type that st_mode also
        // carries.
        if (calls.chmod(fd, old.st_mode & 07777) != 0) return faultOf(errno);
    }
    if (run(WriteStep::WriteData, [&] { return writeAll(calls, fd, data.data(), data.size()) ? 0 : -1; }) != 0)
        return faultOf(errno);
    // The data must reach the disk before the rename; otherwise a power loss could leave the final
    // name on a file with missing content.
    if (run(WriteStep::Sync, [&] { return calls.fsync(fd); }) != 0) return faultOf(errno);
    const int closed = calls.close(fd);
    // Cleared before the result is tested, so that Leftovers does not close the same number again
    // after a failed close.
    fd = -1;
    if (closed != 0) return faultOf(errno);
    if (run(WriteStep::Rename, [&] { return calls.rename(dir, temporary.c_str(), name.c_str()); }) != 0)
        return faultOf(errno);
    temporary.clear();  // it is the file now
    // The new file is in place, but until the folder is synced a power loss
    // may bring the old one back: that is a save that failed.
    if (run(WriteStep::SyncDir, [&] { return calls.syncFolder(dir); }) != 0) return faultOf(errno);
    return {};
}

// Works as far as it can and reports nothing. The age limit spares a temporary that another
// process may still be writing.
void removeStaleTemporaries(int dir, const std::string& name, std::chrono::seconds olderThan, const FileCalls& calls) {
    // A descriptor of its own for the listing, which closedir() closes.
    const int listing = calls.open(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return;
    // On success the stream owns the descriptor; on failure it still has to be closed here.
    DIR* d = ::fdopendir(listing);
    if (d == nullptr) {
        ::close(listing);
        return;
    }
    const std::string prefix = name + kTemporaryInfix;
    const auto now = std::chrono::system_clock::now();
    while (const dirent* e = ::readdir(d)) {
        // For "game.ini" this matches "game.ini.tmp-Ab3xYz" but not "game.ini" itself.
        if (std::string_view(e->d_name).rfind(prefix, 0) != 0) continue;
        struct stat st {};
        // Links are not followed, so a link with a matching name is skipped instead of being
        // judged by its target's age.
        if (calls.stat(dir, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        const auto written = std::chrono::system_clock::time_point(std::chrono::seconds(st.st_mtim.tv_sec));
        // A file dated in the future has a negative age and stays, given a limit of zero or more.
        if (now - written > olderThan) calls.remove(dir, e->d_name);
    }
    ::closedir(d);
}

}  // namespace rt
