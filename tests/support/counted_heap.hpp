// Counts the bytes that operator new hands out, and refuses large requests
// on demand: memory measured without timing anything, and an allocation
// that fails when a test wants it to.
//
// It replaces the global operator new and delete: include it in exactly one
// file of a program.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testing_support::heap {

inline std::atomic<std::int64_t> live{0};
inline std::atomic<std::int64_t> peak{0};
// Requests larger than this throw std::bad_alloc.
inline std::atomic<std::size_t> refuseAbove{SIZE_MAX};

// The most that was live at once since the last reset, above what was live
// at that reset.
class PeakSince {
public:
    PeakSince() : base_(live.load()) { peak = base_; }
    std::int64_t bytes() const { return peak.load() - base_; }

private:
    std::int64_t base_;
};

// Refuses every request above `bytes` while it lives.
class Refuse {
public:
    explicit Refuse(std::size_t bytes) { refuseAbove = bytes; }
    ~Refuse() { refuseAbove = SIZE_MAX; }
    Refuse(const Refuse&) = delete;
    Refuse& operator=(const Refuse&) = delete;
};

}  // namespace testing_support::heap

void* operator new(std::size_t n) {
    namespace heap = testing_support::heap;
    if (n > heap::refuseAbove.load(std::memory_order_relaxed)) throw std::bad_alloc();
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    const auto size = static_cast<std::int64_t>(malloc_usable_size(p));
    const std::int64_t now = heap::live.fetch_add(size) + size;
    std::int64_t top = heap::peak.load();
    while (now > top && !heap::peak.compare_exchange_weak(top, now)) {
    }
    return p;
}

void* operator new[](std::size_t n) { return operator new(n); }

// The ones that return null: their memory goes back through the same delete.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }

// g++ takes the free() of what this operator new made with malloc() for
// a mismatch once it inlines both.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    testing_support::heap::live.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)));
    std::free(p);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }
