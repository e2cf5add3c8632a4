// INI store: read a file once, read numbers from it, write numbers, save.
//
// open() reads the file whole and keeps its text, with an index of its
// section headers and key lines alone (four bytes a line), so that loading
// costs memory in proportion to the file and nothing per blank line or
// section name. Where the caller's own keys and sections stand is found in
// that same read, so that reading them, the size check and every save look
// them up instead of walking the index again. Keys, sections, comments and
// line ends the caller never touches survive a save byte for byte. save()
// writes the text as read with every number written since open() spliced
// in, replacing the file atomically (runtime/files.hpp).
//
// Only a missing file reads as empty. A file that is there but cannot be
// read (no permission, too large, not a regular file, no memory for it) is
// never replaced: open() says so, and save() then refuses to write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/files.hpp"

namespace rt {

// A key the caller writes, with the length of the longest value it ever
// writes there.
struct IniKey {
    std::string section;
    std::string key;
    std::size_t longestValue = 0;
};

class IniStore {
public:
    virtual ~IniStore() = default;
    // The caller's own keys, before open(): their lines, and the headers of
    // their sections, do not count towards the size limit, and the limit
    // keeps room for them as the caller writes them. So a file that was
    // read stays readable after any number of saves.
    virtual void ownKeys(std::vector<IniKey> keys) = 0;
    // Reads the file. A missing file reads as empty; false when the file is
    // there but cannot be read: it reads as empty and save() will not
    // write over it.
    virtual bool open() = 0;
    // The number under section/key, or `def` when the key is missing or its
    // value is not a finite number. A number written since open() counts.
    virtual double readNumber(std::string_view section, std::string_view key, double def) const = 0;
    // The number under section/key times 10^decimals, rounded half away
    // from zero on its decimal text (so "12.345" with 2 gives 1235); empty
    // when missing, not a finite number or beyond 18 digits. `exact` tells
    // whether no rounding was needed.
    virtual std::optional<std::int64_t> readScaled(std::string_view section, std::string_view key, int decimals,
                                                   bool* exact = nullptr) const = 0;
    // decimals < 0: the shortest text that reads back as the same double.
    virtual void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) = 0;
    // Writes the file as read with every number written since open(), if
    // anything was written since the last save; false when that failed
    // (the caller goes on with the values in memory, and the next save
    // writes them all again).
    virtual bool save() = 0;
    // Why the last open() or save() failed.
    virtual const IniFault& fault() const = 0;
    // The file, for messages.
    virtual const std::string& path() const = 0;
};

class FileIniStore : public IniStore {
public:
    // A symbolic link at `path` is followed here, once: saves replace the
    // file it leads to and leave the link alone. `folder` is a descriptor
    // of the file's folder (the store keeps a copy of it), and every read
    // and write works inside that folder: moved or replaced meanwhile, it
    // is still the one written into, never another that took its path.
    // Without one, the store opens the folder at open(), or at the first
    // save when it was not there yet.
    explicit FileIniStore(const std::string& path, int folder = -1);
    ~FileIniStore() override;
    FileIniStore(const FileIniStore&) = delete;
    FileIniStore& operator=(const FileIniStore&) = delete;
    void ownKeys(std::vector<IniKey> keys) override { own_ = std::move(keys); }
    bool open() override;
    double readNumber(std::string_view section, std::string_view key, double def) const override;
    std::optional<std::int64_t> readScaled(std::string_view section, std::string_view key, int decimals,
                                           bool* exact = nullptr) const override;
    void writeNumber(std::string_view section, std::string_view key, double value, int decimals = -1) override;
    bool save() override;
    const IniFault& fault() const override { return fault_; }
    const std::string& path() const override { return path_; }

    WriteSeam seam;
    FileCalls calls;
    // Whether the file's folder is still the one this copy of the game
    // locked. A save into any other is refused: the folder was moved away
    // or replaced meanwhile, and a second copy may be playing in the new one.
    std::function<bool()> folderHeld;
    // The text that save() would write.
    std::string render() const;
    // Temporary files of a killed writer older than this are removed at
    // open; younger ones may belong to a writer still at work.
    static constexpr int kStaleTemporarySeconds = 60;
    // A file with more bytes than this, besides the lines of the caller's
    // own keys and sections, is not a settings file of ours. The bytes are
    // counted as if the file ended with a line end, since a save adds one.
    static constexpr std::int64_t kMaxFileSize = 16 * 1024 * 1024;
    // What open() reads at most: the cap and room for every line of the
    // caller's own keys at their longest.
    std::int64_t readLimit() const;

private:
    struct Edit {
        std::string section, key, value;
    };
    // A line of the text: `at` is its first character that is not blank.
    std::size_t lineStart(std::size_t at) const;
    std::size_t lineEnd(std::size_t at) const;  // past its line end
    std::string_view headerName(std::size_t at) const;
    std::string_view keyName(std::size_t at) const;
    std::string_view valueText(std::size_t at) const;
    // Where a section and some of its keys stand, as entries of lines_
    // (-1: none): its first and last header, the header after its last,
    // and the first line of each key in it.
    struct Place {
        explicit Place(std::string s, std::vector<std::pair<std::string, long>> k = {})
            : section(std::move(s)), keys(std::move(k)) {}
        std::string section;
        long first = -1, last = -1, afterLast = -1;
        std::vector<std::pair<std::string, long>> keys;
    };
    // Finds places entry by entry, in the order of the index: as the file
    // is read, or in a walk of the index.
    class Locator;
    void locate(std::vector<Place>& places) const;
    // The place of a section: one of the caller's, as open() found it, or
    // any other, found now.
    Place placeOf(std::string_view section) const;
    // The entry of the first key line of section/key, or -1.
    long findLine(std::string_view section, std::string_view key) const;
    const Edit* findEdit(std::string_view section, std::string_view key) const;
    std::string_view value(std::string_view section, std::string_view key, bool& found) const;
    bool parse(std::int64_t fileSize);
    std::int64_t ownBytes() const;

    // The descriptor of the file's folder, opened when it is not; 0 or an
    // errno when it cannot be.
    int folder();

    std::string path_;
    std::string name_;     // the file's name in its folder
    std::string givenUp_;  // what a quit that gives up waiting for a save says
    int folder_ = -1;
    int folderError_ = 0;  // why the folder handed in could not be kept
    std::vector<IniKey> own_;
    std::string text_;                 // the file as read, without a byte-order mark
    std::vector<std::uint32_t> lines_;  // headers and key lines, in order
    std::vector<Place> ownPlaces_;      // the caller's own sections and keys, found by open()
    std::vector<Edit> edits_;          // written since open(), in the order first written
    IniFault fault_;
    bool readable_ = false;  // until open() has read it
    bool dirty_ = false;
    bool byteOrderMark_ = false;
    bool crlf_ = false;  // every line of the file ends in CR LF
};

}  // namespace rt
