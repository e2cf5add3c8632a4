#include "runtime/ini.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace rt {

namespace {

// Files larger than this are not settings files of ours; they read as empty.
constexpr std::streamoff kMaxFileSize = 16 * 1024 * 1024;

std::string_view trim(std::string_view s) {
    const char* ws = " \t\r\n\f\v";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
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

}  // namespace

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
    std::string_view t = trim(text);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = trim(t.substr(1, t.size() - 2));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    double v = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), v);
    if (res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& data,
                         const std::function<bool(WriteStep)>& hook) {
    auto allowed = [&](WriteStep s) { return !hook || hook(s); };
    if (!allowed(WriteStep::CreateTemp)) return false;
    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    auto fail = [&]() {
        ::close(fd);
        ::unlink(name.data());
        return false;
    };
    if (!allowed(WriteStep::WriteData)) {
        // An interrupted write leaves a torn temporary file, never a torn target.
        (void)writeAll(fd, data.data(), data.size() / 2);
        return fail();
    }
    if (!writeAll(fd, data.data(), data.size())) return fail();
    if (!allowed(WriteStep::Sync) || ::fsync(fd) != 0) return fail();
    if (::fchmod(fd, 0644) != 0) { /* keep the private mode; not fatal */ }
    if (::close(fd) != 0) {
        ::unlink(name.data());
        return false;
    }
    if (!allowed(WriteStep::Rename) || ::rename(name.data(), path.c_str()) != 0) {
        ::unlink(name.data());
        return false;
    }
    // Make the rename itself durable; the data is already in place.
    if (allowed(WriteStep::SyncDir)) {
        int dfd = ::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            (void)::fsync(dfd);
            ::close(dfd);
        }
    }
    return true;
}

FileIniStore::FileIniStore(std::string path) : path_(std::move(path)) {}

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

void FileIniStore::open() {
    removeStaleTemporaries();
    lines_.clear();
    dirty_ = false;
    endsWithNewline_ = true;
    std::ifstream f(path_, std::ios::binary);
    if (!f) return;
    f.seekg(0, std::ios::end);
    std::streamoff size = f.tellg();
    if (size < 0 || size > kMaxFileSize) return;
    f.seekg(0);
    std::string data(static_cast<std::size_t>(size), '\0');
    if (!f.read(data.data(), size)) return;
    endsWithNewline_ = data.empty() || data.back() == '\n';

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
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].text;
        if (i + 1 < lines_.size() || endsWithNewline_ || dirty_) out += '\n';
    }
    return out;
}

bool FileIniStore::close() {
    if (!dirty_) return true;
    bool ok = writeFileAtomically(path_, render(), faultHook);
    dirty_ = false;
    return ok;
}

}  // namespace rt
