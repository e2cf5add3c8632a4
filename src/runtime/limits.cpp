#include "runtime/limits.hpp"

#include <malloc.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

namespace rt {

namespace {

// Caught rather than ignored: the write fails with EFBIG all the same, and
// a program the game starts (the browser) gets the default back.
extern "C" void onFileTooLarge(int) {}

}  // namespace

bool addressSpaceLimited() {
    rlimit as{};
    return ::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
}

std::string fitLimits(int descriptors) {
    struct sigaction sa {};
    sa.sa_handler = onFileTooLarge;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGXFSZ, &sa, nullptr);
    if (addressSpaceLimited()) ::mallopt(M_ARENA_MAX, 1);
    rlimit files{};
    const auto want = static_cast<rlim_t>(descriptors);
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= want) return {};
    if (files.rlim_max == RLIM_INFINITY || files.rlim_max >= want) {
        files.rlim_cur = want;
        if (::setrlimit(RLIMIT_NOFILE, &files) == 0) return {};
    }
    return "only " + std::to_string(files.rlim_cur) + " files may be open at once (ulimit -n); the game needs " +
           std::to_string(descriptors);
}

}  // namespace rt
