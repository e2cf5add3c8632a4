#include "runtime/sdl/sdl_frame_changes.hpp"

#include <algorithm>
#include <cstddef>

namespace rt {

namespace {

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    return {x0, y0, std::max(a.x + a.w, b.x + b.w) - x0, std::max(a.y + a.h, b.y + b.h) - y0};
}

// Marks the elements of a[0, n) and b[0, m) that lie on one longest common
// subsequence (Myers' greedy O(ND) search, then a walk back along its
// trace). False when the lists are more than maxD edits apart.
template <class T>
bool commonSubsequence(const T* a, int n, const T* b, int m, int maxD, std::vector<char>& keptA,
                       std::vector<char>& keptB, std::vector<int>& v, std::vector<int>& trace) {
    const int off = maxD + 1;
    v.assign(static_cast<std::size_t>(2 * off + 1), 0);
    trace.clear();
    int found = -1;
    int fx = 0, fy = 0;
    for (int d = 0; d <= maxD && found < 0; ++d) {
        // The furthest x on each diagonal before step d, kept for the walk back.
        trace.insert(trace.end(), v.begin() + (off - d), v.begin() + (off + d + 1));
        for (int k = -d; k <= d; k += 2) {
            const bool down = k == -d || (k != d && v[static_cast<std::size_t>(off + k - 1)] < v[static_cast<std::size_t>(off + k + 1)]);
            int x = down ? v[static_cast<std::size_t>(off + k + 1)] : v[static_cast<std::size_t>(off + k - 1)] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) ++x, ++y;
            v[static_cast<std::size_t>(off + k)] = x;
            if (x >= n && y >= m) {
                found = d;
                fx = x;
                fy = y;
                break;
            }
        }
    }
    if (found < 0) return false;
    int x = fx, y = fy;
    for (int d = found; d > 0; --d) {
        const int* before = trace.data() + static_cast<std::ptrdiff_t>(d) * d;  // diagonals -d..d
        auto at = [&](int k) { return before[k + d]; };
        const int k = x - y;
        const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
        const int pk = down ? k + 1 : k - 1;
        const int px = at(pk), py = px - pk;
        const int sx = down ? px : px + 1;  // where the edit of step d landed
        while (x > sx) {
            --x, --y;
            keptA[static_cast<std::size_t>(x)] = keptB[static_cast<std::size_t>(y)] = 1;
        }
        x = px;
        y = py;
    }
    while (x > 0 && y > 0) {
        --x, --y;
        keptA[static_cast<std::size_t>(x)] = keptB[static_cast<std::size_t>(y)] = 1;
    }
    return true;
}

}  // namespace

FrameChanges::Redraw FrameChanges::compare(int w, int h) {
    w_ = w;
    h_ = h;
    damage_.clear();
    if (whole_ || !findDamage()) {
        damage_.assign(1, SDL_Rect{0, 0, w, h});
        whole_ = false;
        return redraw_ = Redraw::Whole;
    }
    return redraw_ = damage_.empty() ? Redraw::Nothing : Redraw::Partly;
}

// The rectangles where the last frame and this one differ: the old and
// the new place of every call that is not on both lists in the same
// order. False when that is too much to be worth it.
bool FrameChanges::findDamage() {
    const DrawCall* a = last_.data();
    const DrawCall* b = calls_.data();
    const std::size_t n = last_.size(), m = calls_.size();
    std::size_t pre = 0;
    while (pre < n && pre < m && a[pre] == b[pre]) ++pre;
    std::size_t suf = 0;
    while (suf < n - pre && suf < m - pre && a[n - 1 - suf] == b[m - 1 - suf]) ++suf;
    const int na = static_cast<int>(n - pre - suf), nb = static_cast<int>(m - pre - suf);
    if (na == 0 && nb == 0) return true;
    lastKept_.assign(static_cast<std::size_t>(na), 0);
    kept_.assign(static_cast<std::size_t>(nb), 0);
    // Past this many edits a frame is all new anyway (a screen switch).
    constexpr int kMaxEdits = 96;
    if (na > 0 && nb > 0 &&
        !commonSubsequence(a + pre, na, b + pre, nb, kMaxEdits, lastKept_, kept_, diffV_, diffTrace_))
        return false;
    for (int i = 0; i < na; ++i)
        if (!lastKept_[static_cast<std::size_t>(i)]) addDamage(a[pre + static_cast<std::size_t>(i)].box);
    for (int j = 0; j < nb; ++j)
        if (!kept_[static_cast<std::size_t>(j)]) addDamage(b[pre + static_cast<std::size_t>(j)].box);
    double area = 0;
    for (const SDL_Rect& r : damage_) area += static_cast<double>(r.w) * r.h;
    return area <= kWholeShare * w_ * h_;
}

void FrameChanges::addDamage(SDL_Rect r) {
    const SDL_Rect all{0, 0, w_, h_};
    if (!SDL_IntersectRect(&r, &all, &r)) return;
    // Overlapping rectangles become one, so that no pixel is drawn twice.
    for (std::size_t i = 0; i < damage_.size();) {
        if (overlap(damage_[i], r)) {
            r = unite(r, damage_[i]);
            damage_[i] = damage_.back();
            damage_.pop_back();
            i = 0;
        } else {
            ++i;
        }
    }
    damage_.push_back(r);
    constexpr std::size_t kMaxRects = 24;
    if (damage_.size() > kMaxRects) {
        SDL_Rect u = damage_[0];
        for (const SDL_Rect& d : damage_) u = unite(u, d);
        damage_.assign(1, u);
    }
}

}  // namespace rt
