// Files read whole and replaced atomically: what the settings store stands
// on. A replace writes a temporary file in the same folder, syncs it,
// renames it over the old one, then syncs the folder, so that a kill at any
// instant leaves the old file or the new one.
#pragma once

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

// The whole file into `data`, in one buffer of its size; a missing file (or
// folder) is empty. Refuses, reading nothing more, anything that is not a
// regular file or holds more than `limit` bytes.
IniFault readFile(const std::string& path, std::int64_t limit, std::string& data);

// Follows symbolic links to the file they lead to, which need not exist.
std::string followLinks(std::string path);

// Steps of an atomic replace.
enum class WriteStep { CreateTemp, WriteData, Sync, Rename, SyncDir };
const char* stepName(WriteStep s);

// Runs one step of an atomic replace: `step` does the system call and
// returns 0, or -1 with errno set. Tests put one in to see the steps in
// order, to fail one with a chosen errno, to slow one down, or to stop a
// killed writer there.
using WriteSeam = std::function<int(WriteStep, const std::function<int()>& step)>;

// Writes `data` to `path` through a temporary file and a rename, keeping the
// owner, group and permission bits of the file it replaces; a new file gets
// 0666 less the umask. Refuses to replace what is not a regular file, a
// file this process may not write, or one whose owner it cannot keep. A
// folder that cannot be synced after the rename fails the write too. Used
// by the store; public for tests.
IniFault writeFileAtomically(const std::string& path, const std::string& data, const WriteSeam& seam = {});

// Removes the temporary files of `path` older than `olderThan`: those of
// a writer killed before its rename.
void removeStaleTemporaries(const std::string& path, std::chrono::seconds olderThan);

}  // namespace rt
