#include "runtime/ini.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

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

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// The value text without its quotes and its plus sign.
std::string_view bareNumber(std::string_view text) {
    std::string_view t = trim(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trim(t.substr(1, t.size() - 2));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    return t;
}

std::string dirOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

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

IniFault notRegular() { return {IniFault::NotRegularFile, "not a regular file"}; }
IniFault tooLarge() { return {IniFault::TooLarge, "larger than 16 MB"}; }
IniFault ownerNotKept() { return {IniFault::Permission, "its owner and group cannot be kept"}; }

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
        data.resize(got);
    }
    ::close(fd);
    if (f) data = std::string();
    return f;
}

std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A new file "<path>.tmp-" and six letters, made with `mode` less the
// umask; -1 with errno when none can be made.
int createTemporary(const std::string& path, mode_t mode, std::string& name) {
    static std::atomic<std::uint64_t> serial{0};
    const char* letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t seed = mix(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ serial.fetch_add(1));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = path + ".tmp-";
        std::uint64_t v = seed = mix(seed);
        for (int i = 0; i < 6; ++i, v /= 62) candidate.push_back(letters[v % 62]);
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

std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
        if (n < 0 || n == static_cast<ssize_t>(sizeof buf)) return path;
        std::string target(buf, static_cast<std::size_t>(n));
        path = target.front() == '/' ? target : dirOf(path) + "/" + target;
    }
    return path;  // a loop: open() fails and says so
}

std::string formatNumber(double value, int decimals) {
    char buf[64];
    if (decimals >= 0) {
        // Round first, so that a value that rounds to zero has no sign.
        double scale = std::pow(10.0, decimals);
        double r = std::round(value * scale) / scale;
        if (r == 0) r = 0;
        auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, decimals);
        return std::string(buf, res.ptr);
    }
    if (value == 0) value = 0;
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool parseNumber(std::string_view text, double& out) {
    std::string_view t = bareNumber(text);
    if (t.empty()) return false;
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseScaled(std::string_view text, int decimals, std::int64_t& out, bool& exact) {
    double check = 0;
    if (!parseNumber(text, check)) return false;
    // What from_chars took: [-]digits[.digits][(e|E)[+-]digits].
    std::string_view t = bareNumber(text);
    const bool negative = t.front() == '-';
    if (negative) t.remove_prefix(1);
    std::string digits;
    std::size_t i = 0;
    long point = -1;  // digits before the decimal point
    for (; i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'); ++i) {
        if (t[i] == '.')
            point = static_cast<long>(digits.size());
        else
            digits.push_back(t[i]);
    }
    if (point < 0) point = static_cast<long>(digits.size());
    long exponent = 0;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool down = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
        for (; i < t.size(); ++i) exponent = std::min(exponent * 10 + (t[i] - '0'), 1000000000L);
        if (down) exponent = -exponent;
    }
    // The scaled value is 0.digits times 10^whole.
    long whole = point + exponent + decimals;
    std::size_t lead = 0;
    while (lead < digits.size() && digits[lead] == '0') ++lead;
    digits.erase(0, lead);
    whole -= static_cast<long>(lead);
    if (digits.empty()) {
        out = 0;
        exact = true;
        return true;
    }
    if (whole > 18) return false;
    std::int64_t v = 0;
    for (long d = 0; d < whole; ++d)
        v = v * 10 + (d < static_cast<long>(digits.size()) ? digits[static_cast<std::size_t>(d)] - '0' : 0);
    const std::size_t rest = whole > 0 ? static_cast<std::size_t>(whole) : 0;
    exact = rest >= digits.size() || digits.find_first_not_of('0', rest) == std::string::npos;
    // The first dropped digit decides; it is a 0 when the value starts
    // further down than one step below the last kept one.
    if (whole >= 0 && rest < digits.size() && digits[rest] >= '5') ++v;
    out = negative ? -v : v;
    return true;
}

IniFault writeFileAtomically(const std::string& path, const std::string& data, const WriteSeam& seam) {
    auto run = [&](WriteStep s, const std::function<int()>& step) { return seam ? seam(s, step) : step(); };
    struct stat old {};
    bool replacing = false;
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
        if (::fchmod(fd, old.st_mode & 07777) != 0) return fail(faultOf(errno));
    }
    if (run(WriteStep::WriteData, [&] { return writeAll(fd, data.data(), data.size()) ? 0 : -1; }) != 0)
        return fail(faultOf(errno));
    if (run(WriteStep::Sync, [&] { return ::fsync(fd); }) != 0) return fail(faultOf(errno));
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail(faultOf(errno));
    if (run(WriteStep::Rename, [&] { return ::rename(name.c_str(), path.c_str()); }) != 0) return fail(faultOf(errno));
    // The new file is in place, but until the folder is synced a power loss
    // may bring the old one back: that is a save that failed.
    if (run(WriteStep::SyncDir, [&] {
            const int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dfd < 0) return -1;
            const int r = ::fsync(dfd);
            const int err = errno;
            ::close(dfd);
            errno = err;
            return r;
        }) != 0)
        return faultOf(errno);
    return {};
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

FileLock::Outcome FileLock::outcomeOf(int err) {
    if (err == EWOULDBLOCK) return Busy;
    if (err == ENOLCK || err == EOPNOTSUPP) return Unsupported;
    return Failed;
}

FileLock::Outcome FileLock::take(const std::string& folder) {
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

bool FileLock::holds(const std::string& folder) const {
    struct stat held {}, other {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(folder.c_str(), &other) == 0 && held.st_dev == other.st_dev &&
           held.st_ino == other.st_ino;
}

// ---- The store --------------------------------------------------------------

FileIniStore::FileIniStore(const std::string& path) : path_(followLinks(path)) {}

void FileIniStore::removeStaleTemporaries() const {
    // A writer killed between creating its temporary file and the rename
    // leaves the file behind; old ones are swept so they never pile up.
    // Young ones may belong to a writer still at work.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target(path_);
    const std::string prefix = target.filename().string() + ".tmp-";
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
        const auto written = it->last_write_time(ec);
        if (!ec && now - written > std::chrono::seconds(kStaleTemporarySeconds)) fs::remove(it->path(), ec);
    }
}

std::int64_t FileIniStore::readLimit() const {
    // Every line end a CR LF, a blank line before each header.
    std::int64_t room = 0;
    std::vector<std::string_view> sections;
    for (const IniKey& k : own_) {
        room += static_cast<std::int64_t>(k.key.size() + k.longestValue) + 3;
        if (std::find(sections.begin(), sections.end(), k.section) != sections.end()) continue;
        sections.push_back(k.section);
        room += static_cast<std::int64_t>(k.section.size()) + 6;
    }
    return std::min<std::int64_t>(kMaxFileSize + room, INT32_MAX);
}

bool FileIniStore::open() {
    text_ = std::string();
    lines_ = {};
    edits_.clear();
    dirty_ = false;
    byteOrderMark_ = false;
    crlf_ = false;
    try {
        removeStaleTemporaries();
        fault_ = readFile(path_, readLimit(), text_);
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
    if (!readable_) {
        text_ = std::string();
        lines_ = {};
        byteOrderMark_ = false;
        crlf_ = false;
    }
    return readable_;
}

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
            const void* nl = std::memchr(d + at, '\n', n - at);
            const std::size_t end = nl != nullptr ? static_cast<std::size_t>(static_cast<const char*>(nl) - d) : n;
            if (d[at] == '[') {
                if (std::memchr(d + at, ']', end - at) != nullptr) entry(static_cast<std::uint32_t>(at) | kHeader);
            } else if (d[at] != ';' && d[at] != '#' && d[at] != '=' && std::memchr(d + at, '=', end - at) != nullptr) {
                entry(static_cast<std::uint32_t>(at));
            }
            pos = end + 1;
        }
    };
    // Counted first, so that the index takes what it holds and no more.
    std::size_t entries = 0;
    scan([&](std::uint32_t) { ++entries; });
    lines_.reserve(entries);
    scan([&](std::uint32_t e) { lines_.push_back(e); });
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

std::string_view FileIniStore::headerName(std::size_t at) const {
    const std::string_view t(text_);
    return trim(t.substr(at + 1, t.find(']', at) - at - 1));
}

std::string_view FileIniStore::keyName(std::size_t at) const {
    const std::string_view t(text_);
    return trim(t.substr(at, t.find('=', at) - at));
}

std::string_view FileIniStore::valueText(std::size_t at) const {
    const std::string_view t(text_);
    const std::size_t eq = t.find('=', at) + 1;
    return trim(t.substr(eq, lineEnd(at) - eq));
}

long FileIniStore::findLine(std::string_view section, std::string_view key) const {
    bool in = section.empty();  // keys before the first header
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::size_t at = lines_[i] & ~kHeader;
        if ((lines_[i] & kHeader) != 0)
            in = headerName(at) == section;
        else if (in && keyName(at) == key)
            return static_cast<long>(i);
    }
    return -1;
}

// The lines of the caller's own keys and the first header of each of their
// sections, with a blank line just before it: all that a save may change.
std::int64_t FileIniStore::ownBytes() const {
    std::int64_t bytes = 0;
    std::vector<std::string_view> sections;
    for (const IniKey& k : own_) {
        if (const long i = findLine(k.section, k.key); i >= 0) {
            const std::size_t at = lines_[static_cast<std::size_t>(i)];
            bytes += static_cast<std::int64_t>(lineEnd(at) - lineStart(at));
        }
        if (std::find(sections.begin(), sections.end(), k.section) == sections.end()) sections.push_back(k.section);
    }
    for (std::string_view s : sections) {
        const auto header = std::find_if(lines_.begin(), lines_.end(), [&](std::uint32_t e) {
            return (e & kHeader) != 0 && headerName(e & ~kHeader) == s;
        });
        if (header == lines_.end()) continue;
        const std::size_t at = *header & ~kHeader, start = lineStart(at);
        bytes += static_cast<std::int64_t>(lineEnd(at) - start);
        if (start == 0) continue;
        const std::size_t before = lineStart(start - 1);
        if (trim(std::string_view(text_).substr(before, start - before)).empty())
            bytes += static_cast<std::int64_t>(start - before);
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
        long header = -1;
        for (std::size_t i = 0; i < lines_.size(); ++i)
            if ((lines_[i] & kHeader) != 0 && headerName(lines_[i] & ~kHeader) == e->section) header = static_cast<long>(i);
        if (header < 0 && !e->section.empty()) {
            newSections.emplace_back(e->section, std::move(lines));
            continue;
        }
        const std::size_t from = header < 0 ? 0 : lineStart(lines_[static_cast<std::size_t>(header)] & ~kHeader);
        std::size_t to = text_.size();
        for (auto i = static_cast<std::size_t>(header + 1); i < lines_.size(); ++i)
            if ((lines_[i] & kHeader) != 0) {
                to = lineStart(lines_[i] & ~kHeader);
                break;
            }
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
            if (!trim(nl == std::string_view::npos ? done : done.substr(nl + 1)).empty()) out += eol;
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
    dirty_ = false;
    // What could not be read is never written over.
    if (!readable_) return false;
    try {
        fault_ = writeFileAtomically(path_, render(), seam);
    } catch (...) {
        fault_ = faultOf(ENOMEM);
    }
    return !fault_;
}

}  // namespace rt
