/*
 * Makes settings files that the game must refuse, and runs code without root's rights to test
 * access to files. dropPrivileges changes the calling process for good, so asUnprivileged calls it
 * in a forked child and the test process keeps its rights. GameCopy builds its copy step by step
 * and tries such a child before it offers a path; gameForOthers shares one copy among its callers.
 */
#include "support/unusable.hpp"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace testing_support {

namespace {
namespace fs = std::filesystem;
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;
// 17,825,792 bytes, above the 16 MB that the table's reason names.
constexpr std::uintmax_t kTooLarge = 17 * 1024 * 1024;
}  // namespace

const std::string kUnusableText = "[prefs]\nmusic=2\n[fakemoney]\ncredit=1234.56\n";

const std::vector<UnusableFile>& unusableFiles() {
    static const std::vector<UnusableFile> files = {
        {"over the size cap",
         [](const std::string& p) {
             // The temporary stream is flushed and closed at the end of this statement, so the
             // resize comes after the text and fills the rest with zero bytes.
             std::ofstream(p, std::ios::binary) << kUnusableText;
             fs::resize_file(p, kTooLarge);
         },
         rt::IniFault::TooLarge, "larger than 16 MB"},
        {"a folder in its place", [](const std::string& p) { fs::create_directories(p + "/inside"); },
         rt::IniFault::NotRegularFile, "not a regular file"},
        // A pipe must not stall the game either.
        {"a pipe in its place", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, rt::IniFault::NotRegularFile,
         "not a regular file"},
    };
    return files;
}

bool stillAsMade(const std::string& path) {
    // Does not follow links, so a symbolic link put in the file's place counts as a change; so
    // does nothing at all at the path.
    const fs::file_status st = fs::symlink_status(path);
    if (st.type() == fs::file_type::directory) return fs::exists(path + "/inside");
    // The type is enough here. Opening the pipe to read would block until a writer came.
    if (st.type() == fs::file_type::fifo) return true;
    if (st.type() != fs::file_type::regular || fs::file_size(path) != kTooLarge) return false;
    std::string head(kUnusableText.size(), '\0');
    std::ifstream(path, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
    return head == kUnusableText;
}

bool dropPrivileges() {
    if (::geteuid() != 0) return true;
    // The order matters: groups and gid go first, because once the uid is given up the process may
    // no longer change them. Real, effective and saved ids are all set, so root cannot be taken
    // back.
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNoGroup, kNoGroup, kNoGroup) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0 && ::geteuid() == kNobody;
}

bool giveToUnprivileged(const std::string& path) {
    const bool root = ::geteuid() == 0;
    return ::chown(path.c_str(), root ? kNobody : ::geteuid(), root ? kNoGroup : ::getegid()) == 0;
}

bool unprivilegedIsAnotherUser(std::string& why) {
    if (::geteuid() != 0) {
        why = "needs root: run by uid " + std::to_string(::geteuid()) +
              ", the unprivileged child is that user, who owns the test's files too";
        return false;
    }
    // An empty body: only whether a child can become nobody is tried.
    return asUnprivileged([] { return 0; }, why) == 0;
}

bool mayWrite(const std::string& path) {
    // Without O_CREAT or O_TRUNC the probe neither makes a missing file nor empties one that is
    // there.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

int asUnprivileged(const std::function<int()>& body, std::string& why) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        why = std::strerror(errno);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        why = std::strerror(errno);
        return -1;
    }
    if (pid == 0) {
        ::close(pipeFds[0]);
        // Sent through the pipe ahead of the body, so that a failed drop cannot be confused with a
        // status the body returned.
        const char ok = dropPrivileges() ? 1 : 0;
        (void)!::write(pipeFds[1], &ok, 1);
        ::close(pipeFds[1]);
        ::_exit(ok ? body() : 0);
    }
    ::close(pipeFds[1]);
    // Stays 0 if the child dies before it writes, which then counts as a failed drop.
    char dropped = 0;
    (void)!::read(pipeFds[0], &dropped, 1);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!dropped) {
        why = "cannot become the unprivileged user nobody (uid 65534) here";
        return -1;
    }
    // An exit status keeps only the low 8 bits: a body that returns 256 reads as 0, and one that
    // returns -1 as 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void openToAll(const std::string& dir) { ::chmod(dir.c_str(), 0777); }

GameCopy::GameCopy(const std::string& under) {
    std::string tmpl = under + "/tamberlo-game-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        why_ = "cannot make a folder in " + under + " for a copy of the game: " + std::strerror(errno);
        return;
    }
    // Set as soon as the folder exists, so the destructor also removes a copy that was left half
    // made.
    root_ = tmpl;
    const fs::path root = root_, bin = root / "bin/tamberlo", assets = root / "share/tamberlo";
    std::error_code ec;
    fs::create_directories(bin.parent_path(), ec);
    // Each step runs only while ec is clear, so the first error is the one reported. The recursive
    // copy makes the last folder itself but needs its parent.
    if (!ec) fs::create_directories(assets.parent_path(), ec);
    if (!ec) fs::copy_file(TAMBERLO_BINARY, bin, ec);
    if (!ec) fs::copy(TAMBERLO_ASSET_DIR, assets, fs::copy_options::recursive, ec);
    if (ec) {
        why_ = "cannot copy the game to " + root_ + ": " + ec.message();
        return;
    }
    // Whatever the umask and the modes in the clone, all may read it.
    for (const auto& e : fs::recursive_directory_iterator(root))
        ::chmod(e.path().c_str(), e.is_directory() || e.path() == bin ? 0755 : 0644);
    ::chmod(root_.c_str(), 0755);

    if (asUnprivileged([] { return 0; }, why_) != 0) return;
    struct statvfs fsInfo {};
    if (::statvfs(root_.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_NOEXEC) != 0) {
        why_ = under + " is mounted noexec: a copy of the game there cannot be run";
        return;
    }
    // Set last: each early return above leaves it empty, with the reason in why_.
    binary_ = bin.string();
}

GameCopy::~GameCopy() {
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
}

std::string gameForOthers(std::string& why) {
    // Made at the first call, and a failure is kept too. Children that leave by _exit run no
    // static destructors, so they do not remove the folder the parent still uses.
    static const GameCopy copy("/tmp");
    why = copy.why();
    return copy.binary();
}

}  // namespace testing_support
