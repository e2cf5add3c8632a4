// INI store: open a file, read numbers, write numbers, close.
//
// The file is read whole at open and kept as its lines, so that keys,
// sections and comments the caller never touches survive a write. close()
// replaces the file atomically when something was written: a temporary
// file in the same folder, flushed and synced, renamed over the old one.
// A crash or a kill at any instant leaves the old file or the new one.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

class IniStore {
public:
    virtual ~IniStore() = default;
    // Reads the file; a missing or unreadable file reads as empty.
    virtual void open() = 0;
    // The number under section/key, or `def` when the key is missing or its
    // value is not a finite number.
    virtual double readNumber(std::string_view section, std::string_view key, double def) const = 0;
    // decimals < 0: the shortest text that reads back as the same double.
    virtual void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) = 0;
    // Writes the file if anything changed; false when that failed (the
    // caller goes on with the values in memory).
    virtual bool close() = 0;
};

// Steps of an atomic replace, for tests that interrupt it.
enum class WriteStep { CreateTemp, WriteData, Sync, Rename, SyncDir };

class FileIniStore : public IniStore {
public:
    explicit FileIniStore(std::string path);
    void open() override;
    double readNumber(std::string_view section, std::string_view key, double def) const override;
    void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) override;
    bool close() override;

    const std::string& path() const { return path_; }
    // Tests: called before each step; returning false makes the write fail
    // there, as a full disk or a kill would.
    std::function<bool(WriteStep)> faultHook;
    // The text that close() would write.
    std::string render() const;
    // Temporary files of a killed writer older than this are removed at open.
    static constexpr int kStaleTemporarySeconds = 60;

private:
    struct Line {
        std::string text;     // the line as read (or as made)
        std::string section;  // the section it belongs to
        std::string key;      // empty unless a key=value line
        std::string value;    // raw value text
    };
    int findKey(std::string_view section, std::string_view key) const;
    void removeStaleTemporaries() const;
    bool writeAtomically(const std::string& data);

    std::string path_;
    std::vector<Line> lines_;
    bool dirty_ = false;
    bool endsWithNewline_ = true;
};

// Formats a number the way the store writes it.
std::string formatNumber(double value, int decimals);
// Parses a whole value text (optionally in double quotes) as a finite
// number; false when it is not one.
bool parseNumber(std::string_view text, double& out);

// Writes `data` to `path` through a temporary file and a rename. Used by
// the store; public for tests.
bool writeFileAtomically(const std::string& path, const std::string& data,
                         const std::function<bool(WriteStep)>& hook = {});

}  // namespace rt
