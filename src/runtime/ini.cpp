#include "runtime/ini.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Follows symbolic links to the file they lead to, which need not exist.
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

// The whole file into `data`; a missing file (or folder) is empty.
IniFault readFile(const std::string& path, std::string& data) {
    // Non-blocking, so that a pipe in the file's place cannot stall the game.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? IniFault{} : faultOf(errno);
    IniFault f;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        f = faultOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        f = notRegular();
    } else if (st.st_size > FileIniStore::kMaxFileSize) {
        f = tooLarge();
    } else {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f = faultOf(errno);
                break;
            }
            if (n == 0) break;
            data.append(buf, static_cast<std::size_t>(n));
            if (static_cast<std::int64_t>(data.size()) > FileIniStore::kMaxFileSize) {  // it grew meanwhile
                f = tooLarge();
                break;
            }
        }
    }
    ::close(fd);
    if (f) data.clear();
    return f;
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
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return notRegular();
        // A file made read-only stays as the player made it.
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return faultOf(errno);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return faultOf(errno);
    }

    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = -1;
    auto fail = [&](int err) {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.data());
        }
        return faultOf(err);
    };
    if (run(WriteStep::CreateTemp, [&] {
            fd = ::mkstemp(name.data());
            return fd < 0 ? -1 : 0;
        }) != 0)
        return fail(errno);
    if (run(WriteStep::WriteData, [&] { return writeAll(fd, data.data(), data.size()) ? 0 : -1; }) != 0)
        return fail(errno);
    if (::fchmod(fd, mode) != 0) { /* the private mode of a new temporary stays; not fatal */
    }
    if (run(WriteStep::Sync, [&] { return ::fsync(fd); }) != 0) return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) {
        const int err = errno;
        ::unlink(name.data());
        return faultOf(err);
    }
    if (run(WriteStep::Rename, [&] { return ::rename(name.data(), path.c_str()); }) != 0) {
        const int err = errno;
        ::unlink(name.data());
        return faultOf(err);
    }
    // The new file is in place; a folder that cannot be synced only makes
    // the rename less durable, so the write still counts as done.
    (void)run(WriteStep::SyncDir, [&] {
        const int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd < 0) return -1;
        const int r = ::fsync(dfd);
        const int err = errno;
        ::close(dfd);
        errno = err;
        return r;
    });
    return {};
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

FileLock::Outcome FileLock::take(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file left in a folder that is now read-only still locks.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error_ = errno;
        ::close(fd);
        return error_ == EWOULDBLOCK ? Busy : Failed;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Taken;
}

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

bool FileIniStore::open() {
    removeStaleTemporaries();
    lines_.clear();
    dirty_ = false;
    endsWithNewline_ = true;
    byteOrderMark_ = false;
    std::string data;
    fault_ = readFile(path_, data);
    readable_ = !fault_;
    if (!readable_) return false;
    endsWithNewline_ = data.empty() || data.back() == '\n';
    // Some editors begin a UTF-8 file with a byte-order mark; it is kept.
    if (data.rfind("\xEF\xBB\xBF", 0) == 0) {
        byteOrderMark_ = true;
        data.erase(0, 3);
    }

    std::string section;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t nl = data.find('\n', pos);
        std::size_t end = nl == std::string::npos ? data.size() : nl;
        Line line;
        line.text = data.substr(pos, end - pos);
        if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
        std::string_view t = trim(line.text);
        if (!t.empty() && t.front() == '[') {
            auto close = t.find(']');
            if (close != std::string_view::npos) section = std::string(trim(t.substr(1, close - 1)));
            line.section = section;
        } else {
            line.section = section;
            auto eq = t.find('=');
            if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string_view::npos) {
                line.key = std::string(trim(t.substr(0, eq)));
                line.value = std::string(trim(t.substr(eq + 1)));
            }
        }
        lines_.push_back(std::move(line));
        pos = end + 1;
    }
    return true;
}

int FileIniStore::findKey(std::string_view section, std::string_view key) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (!lines_[i].key.empty() && lines_[i].section == section && lines_[i].key == key) return static_cast<int>(i);
    return -1;
}

double FileIniStore::readNumber(std::string_view section, std::string_view key, double def) const {
    int i = findKey(section, key);
    double v = def;
    if (i < 0 || !parseNumber(lines_[static_cast<std::size_t>(i)].value, v)) return def;
    return v;
}

std::optional<std::int64_t> FileIniStore::readScaled(std::string_view section, std::string_view key, int decimals,
                                                     bool* exact) const {
    const int i = findKey(section, key);
    std::int64_t v = 0;
    bool e = true;
    if (i < 0 || !parseScaled(lines_[static_cast<std::size_t>(i)].value, decimals, v, e)) return std::nullopt;
    if (exact != nullptr) *exact = e;
    return v;
}

void FileIniStore::writeNumber(std::string_view section, std::string_view key, double value, int decimals) {
    std::string text = formatNumber(value, decimals);
    std::string lineText(key);
    lineText.push_back('=');
    lineText.append(text);
    Line made{std::move(lineText), std::string(section), std::string(key), text};
    int i = findKey(section, key);
    if (i >= 0) {
        lines_[static_cast<std::size_t>(i)] = std::move(made);
        dirty_ = true;
        return;
    }
    // After the last non-blank line of the section, or a new section at the end.
    int last = -1;
    bool header = false;
    for (std::size_t j = 0; j < lines_.size(); ++j) {
        if (lines_[j].section != section) continue;
        std::string_view t = trim(lines_[j].text);
        if (!t.empty()) last = static_cast<int>(j);
        header = header || (!t.empty() && t.front() == '[');
    }
    if (!header && !section.empty()) {
        if (!lines_.empty() && !trim(lines_.back().text).empty()) lines_.push_back({"", lines_.back().section, "", ""});
        std::string head(1, '[');
        head.append(section);
        head.push_back(']');
        lines_.push_back({std::move(head), std::string(section), "", ""});
        lines_.push_back(std::move(made));
    } else {
        lines_.insert(lines_.begin() + (last + 1), std::move(made));
    }
    dirty_ = true;
}

std::string FileIniStore::render() const {
    std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || endsWithNewline_ || dirty_) out += '\n';
    }
    return out;
}

bool FileIniStore::close() {
    if (!dirty_) return true;
    dirty_ = false;
    // What could not be read is never written over.
    if (!readable_) return false;
    fault_ = writeFileAtomically(path_, render(), seam);
    return !fault_;
}

}  // namespace rt
