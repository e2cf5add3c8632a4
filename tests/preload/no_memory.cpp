// Loaded into the game (LD_PRELOAD) by the test of running out of memory:
// once the file TAMBERLO_TEST_NO_MEMORY_ONCE_THERE names exists, the next
// allocation of C++ fails, and only that one; once the file
// TAMBERLO_TEST_NO_MEMORY_THERE names exists, every one fails.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

bool there(const char* variable) {
    const char* path = std::getenv(variable);
    return path != nullptr && ::access(path, F_OK) == 0;
}

std::atomic<bool> failedOnce{false};

}  // namespace

void* operator new(std::size_t size) {
    if (there("TAMBERLO_TEST_NO_MEMORY_THERE")) throw std::bad_alloc();
    if (!failedOnce.load() && there("TAMBERLO_TEST_NO_MEMORY_ONCE_THERE") && !failedOnce.exchange(true))
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
