#include "runtime/ini.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "runtime/ini_numbers.hpp"
#include "runtime/quit.hpp"
#include "runtime/say.hpp"

namespace rt {

namespace {

// An index entry: the offset of a line's first character that is not
// blank, this bit set for a section header.
constexpr std::uint32_t kHeader = 0x80000000u;

bool blank(char c) {
    // A table: the scan of a file asks this of nearly every byte.
    static constexpr auto kBlank = [] {
        std::array<bool, 256> t{};
        for (const char b : {' ', '\t', '\r', '\n', '\f', '\v'}) t[static_cast<unsigned char>(b)] = true;
        return t;
    }();
    return kBlank[static_cast<unsigned char>(c)];
}

// The first `c` in [from, to), or null: memchr, without its call for the
// few bytes that most lines of a settings file are.
const char* findIn(const char* from, const char* to, char c) {
    for (const char* end = std::min(to, from + 32); from < end; ++from)
        if (*from == c) return from;
    return from < to ? static_cast<const char*>(std::memchr(from, c, static_cast<std::size_t>(to - from))) : nullptr;
}

// The longest lines a save writes for the caller's own keys: every line end
// a CR LF, a blank line before each header.
constexpr std::int64_t kLongestBlankLine = 2;
std::int64_t longestKeyLine(const IniKey& k) { return static_cast<std::int64_t>(k.key.size() + k.longestValue) + 3; }
std::int64_t longestHeaderLine(std::string_view section) { return static_cast<std::int64_t>(section.size()) + 4; }

}  // namespace

FileIniStore::FileIniStore(const std::string& path, int folder)
    : path_(followLinks(path)),
      name_(nameOf(path_)),
      givenUp_(sayLine("asked again to quit, " + std::to_string(kQuitGrace.count()) +
                       " s or more after the first time, while the save of " + path_ +
                       " was still on its way: it is given up, and the file keeps the state from before it")) {
    if (folder < 0) return;
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    // Never the folder by its path instead: it may be another by now.
    if (folder_ < 0) folderError_ = errno;
}

FileIniStore::~FileIniStore() {
    if (folder_ >= 0) ::close(folder_);
}

int FileIniStore::folder() {
    if (folder_ >= 0) return 0;
    if (folderError_ != 0) return folderError_;
    folder_ = calls.openFolder(folderOf(path_).c_str());
    return folder_ >= 0 ? 0 : errno;
}

std::int64_t FileIniStore::readLimit() const {
    std::int64_t room = 0;
    std::vector<std::string_view> sections;
    for (const IniKey& k : own_) {
        room += longestKeyLine(k);
        if (std::find(sections.begin(), sections.end(), k.section) != sections.end()) continue;
        sections.push_back(k.section);
        room += longestHeaderLine(k.section) + kLongestBlankLine;
    }
    return std::min<std::int64_t>(kMaxFileSize + room, INT32_MAX);
}

bool FileIniStore::open() {
    // What a read leaves of the file, also when it fails half way.
    auto forget = [this] {
        text_ = std::string();
        lines_ = {};
        byteOrderMark_ = false;
        crlf_ = false;
    };
    forget();
    edits_.clear();
    dirty_ = false;
    try {
        // A folder not there yet holds no file: it reads as empty, and the
        // first save finds the folder if it was made meanwhile.
        if (const int err = folder(); err != 0) {
            fault_ = err == ENOENT || err == ENOTDIR ? IniFault{} : faultOf(err);
        } else {
            // A writer killed between creating its temporary file and the
            // rename leaves the file behind; old ones are swept so they never
            // pile up. Young ones may belong to a writer still at work.
            removeStaleTemporaries(folder_, name_, std::chrono::seconds(kStaleTemporarySeconds), calls);
            fault_ = readFile(folder_, name_, readLimit(), text_, calls);
        }
        if (!fault_) {
            const auto size = static_cast<std::int64_t>(text_.size());
            // Some editors begin a UTF-8 file with a byte-order mark; it is kept.
            if (text_.starts_with("\xEF\xBB\xBF")) {
                byteOrderMark_ = true;
                text_.erase(0, 3);
            }
            if (!parse(size)) fault_ = tooLarge();
        }
    } catch (...) {
        // Nothing but memory can run out here; the file stays as it is.
        fault_ = faultOf(ENOMEM);
    }
    readable_ = !fault_;
    if (!readable_) forget();
    return readable_;
}

class FileIniStore::Locator {
public:
    Locator(const FileIniStore& store, std::vector<Place>& places) : store_(store), places_(places) {
        for (const Place& p : places) unfound_.push_back(p.keys.size());
        in_ = before_ = named("");  // keys before the first header
    }
    // The next entry of the index.
    void next(std::uint32_t e) {
        const std::size_t at = e & ~kHeader;
        const long entry = entry_++;
        if ((e & kHeader) != 0) {
            // A header ends the stretch of the one before it.
            if (before_ >= 0) places_[static_cast<std::size_t>(before_)].afterLast = entry;
            in_ = before_ = named(store_.headerName(at));
            if (in_ < 0) return;
            Place& p = places_[static_cast<std::size_t>(in_)];
            if (p.first < 0) p.first = entry;
            p.last = entry;
            p.afterLast = -1;
        } else if (in_ >= 0 && unfound_[static_cast<std::size_t>(in_)] > 0) {
            // Only the first line of a key counts.
            const std::string_view name = store_.keyName(at);
            for (auto& [key, line] : places_[static_cast<std::size_t>(in_)].keys)
                if (line < 0 && key == name) {
                    line = entry;
                    --unfound_[static_cast<std::size_t>(in_)];
                }
        }
    }

private:
    long named(std::string_view section) const {
        for (std::size_t p = 0; p < places_.size(); ++p)
            if (places_[p].section == section) return static_cast<long>(p);
        return -1;
    }
    const FileIniStore& store_;
    std::vector<Place>& places_;
    std::vector<std::size_t> unfound_;  // by place: its keys not found yet
    long in_ = -1;                      // the place whose keys follow
    long before_ = -1;                  // the place of the last header
    long entry_ = 0;
};

// Indexes the headers and key lines; false when the file is larger than
// the cap without the caller's own lines.
bool FileIniStore::parse(std::int64_t fileSize) {
    const char* d = text_.data();
    const std::size_t n = text_.size();
    // Calls `entry` for each header and key line, in order.
    const auto scan = [&](auto&& entry) {
        std::size_t pos = 0;
        while (pos < n) {
            while (pos < n && blank(d[pos])) ++pos;  // blank lines, and the blanks that begin one
            if (pos >= n) break;
            const std::size_t at = pos;
            const char* nl = findIn(d + at, d + n, '\n');
            const std::size_t end = nl != nullptr ? static_cast<std::size_t>(nl - d) : n;
            if (d[at] == '[') {
                if (findIn(d + at, d + end, ']') != nullptr) entry(static_cast<std::uint32_t>(at) | kHeader);
            } else if (d[at] != ';' && d[at] != '#' && d[at] != '=' && findIn(d + at, d + end, '=') != nullptr) {
                entry(static_cast<std::uint32_t>(at));
            }
            pos = end + 1;
        }
    };
    // Counted first, so that the index takes what it holds and no more.
    std::size_t entries = 0;
    scan([&](std::uint32_t) { ++entries; });
    lines_.reserve(entries);
    ownPlaces_.clear();
    for (const IniKey& k : own_) {
        auto p = std::find_if(ownPlaces_.begin(), ownPlaces_.end(), [&](const Place& q) { return q.section == k.section; });
        if (p == ownPlaces_.end()) p = ownPlaces_.insert(p, Place(k.section));
        p->keys.emplace_back(k.key, -1);
    }
    Locator own(*this, ownPlaces_);
    scan([&](std::uint32_t e) {
        lines_.push_back(e);
        own.next(e);
    });
    crlf_ = false;
    for (const char* nl = static_cast<const char*>(std::memchr(d, '\n', n)); nl != nullptr;
         nl = static_cast<const char*>(std::memchr(nl + 1, '\n', static_cast<std::size_t>(d + n - nl - 1)))) {
        crlf_ = nl > d && nl[-1] == '\r';
        if (!crlf_) break;
    }
    std::int64_t foreign = fileSize - ownBytes();
    if (n > 0 && d[n - 1] != '\n') foreign += crlf_ ? 2 : 1;
    return foreign <= kMaxFileSize;
}

std::size_t FileIniStore::lineStart(std::size_t at) const {
    const std::size_t nl = at == 0 ? std::string::npos : text_.rfind('\n', at - 1);
    return nl == std::string::npos ? 0 : nl + 1;
}

std::size_t FileIniStore::lineEnd(std::size_t at) const {
    const std::size_t nl = text_.find('\n', at);
    return nl == std::string::npos ? text_.size() : nl + 1;
}

// Both are asked only of lines the index holds, which have their ']' or '='.
std::string_view FileIniStore::headerName(std::size_t at) const {
    const char* d = text_.data();
    return trimBlanks({d + at + 1, findIn(d + at, d + text_.size(), ']')});
}

std::string_view FileIniStore::keyName(std::size_t at) const {
    const char* d = text_.data();
    return trimBlanks({d + at, findIn(d + at, d + text_.size(), '=')});
}

std::string_view FileIniStore::valueText(std::size_t at) const {
    const std::string_view t(text_);
    const std::size_t eq = t.find('=', at) + 1;
    return trimBlanks(t.substr(eq, lineEnd(at) - eq));
}

void FileIniStore::locate(std::vector<Place>& places) const {
    Locator find(*this, places);
    for (const std::uint32_t e : lines_) find.next(e);
}

FileIniStore::Place FileIniStore::placeOf(std::string_view section) const {
    // A file that could not be read has no lines, whatever an earlier read found.
    if (lines_.empty()) return Place(std::string(section));
    for (const Place& p : ownPlaces_)
        if (p.section == section) return p;
    std::vector<Place> one{Place(std::string(section))};
    locate(one);
    return one.front();
}

long FileIniStore::findLine(std::string_view section, std::string_view key) const {
    if (lines_.empty()) return -1;
    for (const Place& p : ownPlaces_)
        if (p.section == section)
            for (const auto& [k, line] : p.keys)
                if (k == key) return line;
    // Not one of the caller's own keys: a walk of its own.
    std::vector<Place> one{Place(std::string(section), {{std::string(key), -1}})};
    locate(one);
    return one.front().keys.front().second;
}

// The lines of the caller's own keys and the first header of each of their
// sections, with a blank line just before it: all that a save may change.
// Each counts no longer than a save would write it, since a save leaves a
// line it has no new value for as it stands: what pads one (blanks, a
// comment after a header) counts towards the cap.
std::int64_t FileIniStore::ownBytes() const {
    const auto upTo = [](std::size_t bytes, std::int64_t longest) {
        return std::min(static_cast<std::int64_t>(bytes), longest);
    };
    std::int64_t bytes = 0;
    std::vector<std::string_view> sections;
    for (const IniKey& k : own_) {
        if (const long i = findLine(k.section, k.key); i >= 0) {
            const std::size_t at = lines_[static_cast<std::size_t>(i)];
            bytes += upTo(lineEnd(at) - lineStart(at), longestKeyLine(k));
        }
        if (std::find(sections.begin(), sections.end(), k.section) == sections.end()) sections.push_back(k.section);
    }
    for (std::string_view s : sections) {
        const long header = placeOf(s).first;
        if (header < 0) continue;
        const std::size_t at = lines_[static_cast<std::size_t>(header)] & ~kHeader, start = lineStart(at);
        bytes += upTo(lineEnd(at) - start, longestHeaderLine(s));
        if (start == 0) continue;
        const std::size_t before = lineStart(start - 1);
        if (trimBlanks(std::string_view(text_).substr(before, start - before)).empty())
            bytes += upTo(start - before, kLongestBlankLine);
    }
    return bytes;
}

const FileIniStore::Edit* FileIniStore::findEdit(std::string_view section, std::string_view key) const {
    for (const Edit& e : edits_)
        if (e.section == section && e.key == key) return &e;
    return nullptr;
}

std::string_view FileIniStore::value(std::string_view section, std::string_view key, bool& found) const {
    found = true;
    if (const Edit* e = findEdit(section, key)) return e->value;
    if (const long i = findLine(section, key); i >= 0) return valueText(lines_[static_cast<std::size_t>(i)]);
    found = false;
    return {};
}

double FileIniStore::readNumber(std::string_view section, std::string_view key, double def) const {
    bool found = false;
    const std::string_view text = value(section, key, found);
    double v = def;
    if (!found || !parseNumber(text, v)) return def;
    return v;
}

std::optional<std::int64_t> FileIniStore::readScaled(std::string_view section, std::string_view key, int decimals,
                                                     bool* exact) const {
    bool found = false;
    const std::string_view text = value(section, key, found);
    std::int64_t v = 0;
    bool e = true;
    if (!found || !parseScaled(text, decimals, v, e)) return std::nullopt;
    if (exact != nullptr) *exact = e;
    return v;
}

void FileIniStore::writeNumber(std::string_view section, std::string_view key, double value, int decimals) {
    std::string text = formatNumber(value, decimals);
    dirty_ = true;
    for (Edit& e : edits_)
        if (e.section == section && e.key == key) {
            e.value = std::move(text);
            return;
        }
    edits_.push_back({std::string(section), std::string(key), std::move(text)});
}

std::string FileIniStore::render() const {
    const std::string_view eol = crlf_ ? "\r\n" : "\n";
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    const std::size_t body = out.size();
    if (edits_.empty()) return out + text_;
    auto lineOf = [&](const Edit& e) {
        std::string s = e.key;
        s += '=';
        s += e.value;
        s += eol;
        return s;
    };
    // A key in the file takes the place of its first line. The others go
    // after the last line of their section that is not blank, in the order
    // first written; a section the file lacks is added at its end.
    struct Splice {
        std::size_t from, to;
        std::string text;
    };
    std::vector<Splice> splices;
    std::vector<const Edit*> added;
    for (const Edit& e : edits_) {
        if (const long i = findLine(e.section, e.key); i >= 0) {
            const std::size_t at = lines_[static_cast<std::size_t>(i)];
            splices.push_back({lineStart(at), lineEnd(at), lineOf(e)});
        } else {
            added.push_back(&e);
        }
    }
    std::vector<std::pair<std::string_view, std::string>> newSections;
    std::vector<std::string_view> sections;
    for (const Edit* e : added) {
        if (std::find(sections.begin(), sections.end(), e->section) != sections.end()) continue;
        sections.push_back(e->section);
        std::string lines;
        for (const Edit* f : added)
            if (f->section == e->section) lines += lineOf(*f);
        // The section's last stretch: from its last header (or the start of
        // the file, for keys before any header) to the next header.
        const Place place = placeOf(e->section);
        if (place.last < 0 && !e->section.empty()) {
            newSections.emplace_back(e->section, std::move(lines));
            continue;
        }
        const auto startOf = [&](long entry) { return lineStart(lines_[static_cast<std::size_t>(entry)] & ~kHeader); };
        const std::size_t from = place.last < 0 ? 0 : startOf(place.last);
        const std::size_t to = place.afterLast < 0 ? text_.size() : startOf(place.afterLast);
        std::size_t last = to;
        while (last > from && blank(text_[last - 1])) --last;
        const std::size_t at = last == from ? from : lineEnd(last - 1);
        splices.push_back({at, at, std::move(lines)});
    }
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.from != b.from ? a.from < b.from : a.to < b.to; });

    // The last line gets a line end before anything follows it.
    auto endLine = [&] {
        if (out.size() > body && out.back() != '\n') out += eol;
    };
    std::size_t extra = 0;
    for (const Splice& s : splices) extra += s.text.size() + eol.size();
    for (const auto& [name, lines] : newSections) extra += name.size() + lines.size() + 4 + 3 * eol.size();
    out.reserve(body + text_.size() + extra + eol.size());
    std::size_t pos = 0;
    for (const Splice& s : splices) {
        out.append(text_, pos, s.from - pos);
        if (s.from == s.to) endLine();
        out += s.text;
        pos = s.to;
    }
    out.append(text_, pos, std::string::npos);
    for (const auto& [name, lines] : newSections) {
        endLine();
        // A blank line between the last line and the new header.
        if (out.size() > body) {
            const std::string_view done = std::string_view(out).substr(body, out.size() - body - 1);
            const std::size_t nl = done.rfind('\n');
            if (!trimBlanks(nl == std::string_view::npos ? done : done.substr(nl + 1)).empty()) out += eol;
        }
        out += '[';
        out += name;
        out += ']';
        out += eol;
        out += lines;
    }
    endLine();
    return out;
}

bool FileIniStore::save() {
    if (!dirty_) return true;
    // What could not be read is never written over. What a save could not
    // write stays for the next one.
    if (!readable_) return false;
    if (folderHeld && !folderHeld()) {
        fault_ = {IniFault::Folder, "its folder was moved or replaced while the game ran"};
        return false;
    }
    try {
        const int err = folder();
        const SaveInFlight inFlight(givenUp_);
        fault_ = err != 0 ? faultOf(err) : writeFileAtomically(folder_, name_, render(), seam, calls);
    } catch (...) {
        fault_ = faultOf(ENOMEM);
    }
    if (!fault_) dirty_ = false;
    return !fault_;
}

}  // namespace rt
