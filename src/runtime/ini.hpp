// INI store: open a file, read numbers, write numbers, close.
//
// The file is read whole at open and kept as its lines, so that keys,
// sections and comments the caller never touches survive a write. close()
// replaces the file atomically when something was written: a temporary
// file in the same folder, written and synced, renamed over the old one,
// then the folder synced so that the rename reaches the disk too. A kill at
// any instant leaves the old file or the new one.
//
// Only a missing file reads as empty. A file that is there but cannot be
// read (no permission, too large, not a regular file) is never replaced:
// open() says so, and close() then refuses to write.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Why a read or a write of the file failed.
struct IniFault {
    enum Kind { None, Folder, Permission, DiskFull, NotRegularFile, TooLarge, Io };
    Kind kind = None;
    std::string reason;  // for people: "No space left on device"
    explicit operator bool() const { return kind != None; }
};

class IniStore {
public:
    virtual ~IniStore() = default;
    // Reads the file. A missing file reads as empty; false when the file is
    // there but cannot be read: it reads as empty and close() will not
    // write over it.
    virtual bool open() = 0;
    // The number under section/key, or `def` when the key is missing or its
    // value is not a finite number.
    virtual double readNumber(std::string_view section, std::string_view key, double def) const = 0;
    // The number under section/key times 10^decimals, rounded half away
    // from zero on its decimal text (so "12.345" with 2 gives 1235); empty
    // when missing, not a finite number or beyond 18 digits. `exact` tells
    // whether no rounding was needed.
    virtual std::optional<std::int64_t> readScaled(std::string_view section, std::string_view key, int decimals,
                                                   bool* exact = nullptr) const = 0;
    // decimals < 0: the shortest text that reads back as the same double.
    virtual void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) = 0;
    // Writes the file if anything changed; false when that failed (the
    // caller goes on with the values in memory).
    virtual bool close() = 0;
    // Why the last open() or close() failed.
    virtual const IniFault& fault() const = 0;
    // The file, for messages.
    virtual const std::string& path() const = 0;
};

// Steps of an atomic replace.
enum class WriteStep { CreateTemp, WriteData, Sync, Rename, SyncDir };
const char* stepName(WriteStep s);

// Runs one step of an atomic replace: `step` does the system call and
// returns 0, or -1 with errno set. Tests put one in to see the steps in
// order, to fail one with a chosen errno, or to stop a killed writer there.
using WriteSeam = std::function<int(WriteStep, const std::function<int()>& step)>;

class FileIniStore : public IniStore {
public:
    // A symbolic link at `path` is followed here, once: writes replace the
    // file it leads to and leave the link alone.
    explicit FileIniStore(const std::string& path);
    bool open() override;
    double readNumber(std::string_view section, std::string_view key, double def) const override;
    std::optional<std::int64_t> readScaled(std::string_view section, std::string_view key, int decimals,
                                           bool* exact = nullptr) const override;
    void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) override;
    bool close() override;
    const IniFault& fault() const override { return fault_; }
    const std::string& path() const override { return path_; }

    WriteSeam seam;
    // The text that close() would write.
    std::string render() const;
    // Temporary files of a killed writer older than this are removed at
    // open; younger ones may belong to a writer still at work.
    static constexpr int kStaleTemporarySeconds = 60;
    // Larger files are not settings files of ours.
    static constexpr std::int64_t kMaxFileSize = 16 * 1024 * 1024;

private:
    struct Line {
        std::string text;     // the line as read (or as made)
        std::string section;  // the section it belongs to
        std::string key;      // empty unless a key=value line
        std::string value;    // raw value text
    };
    int findKey(std::string_view section, std::string_view key) const;
    void removeStaleTemporaries() const;

    std::string path_;
    std::vector<Line> lines_;
    IniFault fault_;
    bool readable_ = true;
    bool dirty_ = false;
    bool endsWithNewline_ = true;
    bool byteOrderMark_ = false;
};

// Formats a number the way the store writes it.
std::string formatNumber(double value, int decimals);
// Parses a whole value text (optionally in double quotes) as a finite
// number; false when it is not one.
bool parseNumber(std::string_view text, double& out);
// Parses a value text as parseNumber() does, scaled by 10^decimals and
// rounded half away from zero on the decimal digits themselves.
bool parseScaled(std::string_view text, int decimals, std::int64_t& out, bool& exact);

// Writes `data` to `path` through a temporary file and a rename, keeping the
// permission bits of the file it replaces. Refuses to replace what is not a
// regular file, or a file this process may not write. Used by the store;
// public for tests.
IniFault writeFileAtomically(const std::string& path, const std::string& data, const WriteSeam& seam = {});

// An exclusive lock on a file, held until destroyed or the process ends
// (the kernel drops it when the process dies). One copy of the game per
// data folder.
class FileLock {
public:
    enum Outcome { Taken, Busy, Failed };
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    // Creates the file when missing. Failed carries errno in error().
    Outcome take(const std::string& path);
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace rt
