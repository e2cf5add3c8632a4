// Files read whole and replaced atomically: what the settings store stands
// on. A replace writes a temporary file in the same folder, syncs it,
// renames it over the old one, then syncs the folder, so that a kill at any
// instant leaves the old file or the new one.
//
// Every call works inside a folder open as a descriptor, never on a path:
// a folder moved away or replaced meanwhile cannot receive a file meant for
// the one that was opened.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace rt {

// Why a read or a write of a file failed.
struct IniFault {
    enum Kind { None, Folder, Permission, DiskFull, NotRegularFile, TooLarge, Io };
    Kind kind = None;
    std::string reason;  // for people: "No space left on device"
    explicit operator bool() const { return kind != None; }
};

// The fault of a failed system call's errno; and of a file too large to read.
IniFault faultOf(int err);
IniFault tooLarge();

// The system calls of reading and replacing a file, each one replaceable:
// tests put in one that fails with a chosen errno, writes short or stalls.
// Each returns as the call does, -1 with errno set on failure.
struct FileCalls {
    // open(2) of a folder by its path, read-only: the store's own, when it
    // is handed none.
    std::function<int(const char* path)> openFolder;
    // openat(2) for reading: the file itself, and the folder for the sweep.
    std::function<int(int dir, const char* name, int flags)> open;
    // openat(2) with O_CREAT | O_EXCL: the temporary file.
    std::function<int(int dir, const char* name, int flags, mode_t mode)> create;
    std::function<ssize_t(int fd, void* data, std::size_t n)> read;
    std::function<ssize_t(int fd, const void* data, std::size_t n)> write;
    std::function<int(int fd)> fsync;      // the temporary file
    std::function<int(int fd)> close;      // the temporary file
    std::function<int(int dir)> syncFolder;  // fsync(2) of the folder
    std::function<int(int dir, const char* from, const char* to)> rename;  // renameat(2) within the folder
    std::function<int(int dir, const char* name)> remove;                  // unlinkat(2)
    std::function<int(int dir, const char* name, struct stat* st, int flags)> stat;  // fstatat(2)
    std::function<int(int fd, struct stat* st)> fstat;
    std::function<int(int dir, const char* name, int mode)> access;  // faccessat(2), AT_EACCESS
    std::function<int(int fd, uid_t owner, gid_t group)> chown;      // fchown(2)
    std::function<int(int fd, mode_t mode)> chmod;                   // fchmod(2)
    // Every call the system's own.
    FileCalls();
};

// A folder open for the calls below; -1 with errno when it cannot be.
int openFolder(const std::string& path);

// The whole file `name` of folder `dir` into `data`, in one buffer of its
// size; a missing file is empty. Refuses, reading nothing more, anything
// that is not a regular file or holds more than `limit` bytes.
IniFault readFile(int dir, const std::string& name, std::int64_t limit, std::string& data,
                  const FileCalls& calls = FileCalls());

// The folder part and the last part of a path ("." when it has none).
std::string folderOf(const std::string& path);
std::string nameOf(const std::string& path);

// Follows symbolic links to the file they lead to, which need not exist.
std::string followLinks(std::string path);

// Steps of an atomic replace.
enum class WriteStep { CreateTemp, WriteData, Sync, Rename, SyncDir };
const char* stepName(WriteStep s);

// Runs one step of an atomic replace: `step` does the system calls and
// returns 0, or -1 with errno set. Tests put one in to see the steps in
// order, to slow one down, or to stop a killed writer there.
using WriteSeam = std::function<int(WriteStep, const std::function<int()>& step)>;

// Writes `data` to `name` in folder `dir` through a temporary file and a
// rename, keeping the owner, group and permission bits of the file it
// replaces; a new file gets 0666 less the umask. Refuses to replace what is
// not a regular file, a file this process may not write, or one whose owner
// it cannot keep. A folder that cannot be synced after the rename fails the
// write too. Whatever fails, no temporary file is left. Used by the store;
// public for tests.
IniFault writeFileAtomically(int dir, const std::string& name, const std::string& data, const WriteSeam& seam = {},
                             const FileCalls& calls = FileCalls());

// Removes the temporary files of `name` in `dir` older than `olderThan`:
// those of a writer killed before its rename.
void removeStaleTemporaries(int dir, const std::string& name, std::chrono::seconds olderThan,
                            const FileCalls& calls = FileCalls());

}  // namespace rt
