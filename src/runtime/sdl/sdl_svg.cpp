/*
 * Rasterises an SVG into an ARGB surface, either in one call to SDL_image or in horizontal strips
 * made on threads and copied together. The strip path writes one copy of the document per strip,
 * differing only in the width, height and viewBox of the root tag, so that the usual loader does
 * all the drawing. A document whose root tag or viewBox cannot be used, or a strip that fails,
 * leads back to the single call. The helpers that edit the root tag work on plain text, not on a
 * parsed tree.
 */
#include "runtime/sdl/sdl_svg.hpp"

#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "runtime/limits.hpp"

namespace rt {

namespace {

// The stream only borrows the bytes of svg, and the sized loader does not close it, so it is
// closed here whether or not the load worked.
SurfacePtr whole(std::string_view svg, int w, int h) {
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    SurfacePtr pic = toArgb(rw != nullptr ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr);
    if (rw != nullptr) SDL_RWclose(rw);
    return pic;
}

// The value of attribute `name` inside one tag, or "" without it.
std::string_view attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        // Whitespace must come before the name, so that a search for width passes over
        // stroke-width.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const std::size_t end = tag.find(tag[i], i + 1);
        if (end == std::string_view::npos) return {};
        return tag.substr(i + 1, end - i - 1);
    }
    return {};
}

// Without the attribute `name` (and the space before it).
std::string without(std::string tag, std::string_view name) {
    // The view points into tag itself, which is what makes the pointer subtraction below valid. An
    // empty value leaves the tag as it is.
    const std::string_view v = attribute(tag, name);
    if (v.empty()) return tag;
    const std::size_t valueAt = static_cast<std::size_t>(v.data() - tag.data());
    const std::size_t start = tag.rfind(std::string(name), valueAt);
    // Cuts from the space before the name through the closing quote: in <svg width="20" the name
    // starts at 5 and the value at 12, so 11 characters go from position 4.
    return tag.erase(start - 1, valueAt + v.size() + 1 - (start - 1));
}

// Whether a length in percent anywhere would mean something else in a
// strip: percentages of the viewport, that is, outside gradients in their
// own bounding box.
bool percentOfViewport(std::string_view svg) {
    for (std::size_t p = svg.find('%'); p != std::string_view::npos; p = svg.find('%', p + 1)) {
        const std::size_t open = svg.rfind('<', p);
        if (open == std::string_view::npos) return true;
        const std::size_t close = svg.find('>', open);
        const std::string_view tag = svg.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open);
        const bool gradient = tag.rfind("<linearGradient", 0) == 0 || tag.rfind("<radialGradient", 0) == 0;
        // A stop's offset="50%" passes, while a rect's width="50%" rules strips out.
        if (tag.rfind("<stop", 0) == 0 || (gradient && tag.find("userSpaceOnUse") == std::string_view::npos)) continue;
        return true;
    }
    return false;
}

}  // namespace

// Takes ownership of s: after a conversion the source is freed, even when the conversion failed
// and the result is null.
SurfacePtr toArgb(SDL_Surface* s) {
    if (s == nullptr) return {nullptr, &SDL_FreeSurface};
    if (s->format->format == kCanvasFormat) return {s, &SDL_FreeSurface};
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, kCanvasFormat, 0);
    SDL_FreeSurface(s);
    return {c, &SDL_FreeSurface};
}

int svgStrips(int w, int h) {
    constexpr long kPixelsPerStrip = 1L << 15;
    constexpr int kMaxStrips = 8;
    const long pixels = static_cast<long>(w) * h;
    // Under a limit on the address space, each thread's stack and memory
    // count against it: one thread asks for least.
    if (pixels < 2 * kPixelsPerStrip || addressSpaceLimited()) return 1;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one core
    // below.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return static_cast<int>(std::clamp<long>(pixels / kPixelsPerStrip, 1, std::min(kMaxStrips, std::max(cores, 1))));
}

SurfacePtr rasteriseSvg(std::string_view svg, int w, int h, int strips, int* madeIn) {
    if (madeIn != nullptr) *madeIn = 1;
    // No more strips than rows, so that none is empty.
    strips = std::min(strips, h);
    const std::size_t open = svg.find("<svg");
    const std::size_t close = open == std::string_view::npos ? open : svg.find('>', open);
    if (strips <= 1 || w <= 0 || close == std::string_view::npos) return whole(svg, w, h);
    const std::string root(svg.substr(open, close - open));
    double vb[4];
    const std::string box(attribute(root, "viewBox"));
    if (std::sscanf(box.c_str(), "%lf%*[ ,]%lf%*[ ,]%lf%*[ ,]%lf", &vb[0], &vb[1], &vb[2], &vb[3]) != 4 || vb[2] <= 0 ||
        vb[3] <= 0)
        return whole(svg, w, h);
    // Device pixels per unit, as SDL_image takes them for the whole picture.
    const double perUnit = std::min(w / vb[2], h / vb[3]);
    if (percentOfViewport(svg)) return whole(svg, w, h);
    // Strips begin on rows that fall on whole units where such rows are near.
    int step = 1;
    // At 1.5 pixels per unit, 3 rows make 2 whole units, so step becomes 3. Without a match up to
    // 64 it stays 1.
    for (int s = 1; s <= 64; ++s) {
        const double units = s / perUnit;
        if (std::abs(units - std::round(units)) < 1e-9) {
            step = s;
            break;
        }
    }
    std::vector<int> rows{0};
    for (int i = 1; i < strips; ++i) {
        const int r = static_cast<int>(std::lround(static_cast<double>(h) * i / strips / step)) * step;
        // Rounding to step can give 0, h or a row already taken, so there may be fewer strips than
        // asked for: h = 10, step = 8 and 4 strips leave the rows 0, 8, 10.
        if (r > rows.back() && r < h) rows.push_back(r);
    }
    rows.push_back(h);
    const std::size_t n = rows.size() - 1;
    std::string bare = without(without(without(root, "width"), "height"), "viewBox");
    std::vector<std::string> docs(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double y = vb[1] + rows[i] / perUnit, tall = (rows[i + 1] - rows[i]) / perUnit;
        char head[256];
        // Each strip keeps the full width in units, and its height gives exactly perUnit, the
        // smaller of the two ratios, so all strips are drawn at the scale of the whole picture.
        std::snprintf(head, sizeof head, " width=\"%.17g\" height=\"%.17g\" viewBox=\"%.17g %.17g %.17g %.17g\"", vb[2],
                      tall, vb[0], y, vb[2], tall);
        std::string rootTag = bare;
        rootTag.insert(4, head);  // after "<svg"
        docs[i].reserve(svg.size() + sizeof head);
        docs[i].append(svg.substr(0, open)).append(rootTag).append(svg.substr(close));
    }
    std::vector<SurfacePtr> parts;
    // All slots exist before a thread starts: each thread then writes only its own, and the vector
    // never moves under them.
    for (std::size_t i = 0; i < n; ++i) parts.emplace_back(nullptr, &SDL_FreeSurface);
    auto make = [&](std::size_t i) { parts[i] = whole(docs[i], w, rows[i + 1] - rows[i]); };
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < n; ++i) {
        try {
            workers.emplace_back(make, i);
        } catch (const std::system_error&) {
            make(i);  // no thread to be had: on this one
        }
    }
    make(0);
    // The threads read docs and rows and write parts, so all must end before the parts are read or
    // the function returns.
    for (std::thread& t : workers) t.join();

    SurfacePtr out = makeSurface(w, h);
    if (!out) return out;
    for (std::size_t i = 0; i < n; ++i) {
        const SDL_Surface* p = parts[i].get();
        // One missing or undersized strip discards the rest, and madeIn still says 1.
        if (p == nullptr || p->w < w || p->h < rows[i + 1] - rows[i]) return whole(svg, w, h);
        // Copied row by row, since the pitch of either surface may be wider than w * 4 bytes.
        for (int y = 0; y < rows[i + 1] - rows[i]; ++y)
            std::memcpy(static_cast<Uint8*>(out->pixels) + static_cast<std::ptrdiff_t>(rows[i] + y) * out->pitch,
                        static_cast<const Uint8*>(p->pixels) + static_cast<std::ptrdiff_t>(y) * p->pitch,
                        static_cast<std::size_t>(w) * 4);
    }
    if (madeIn != nullptr) *madeIn = static_cast<int>(n);
    return out;
}

}  // namespace rt
