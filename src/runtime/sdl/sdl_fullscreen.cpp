/*
 * Asks the root window of an X display whether a running window manager lists full screen among
 * what it supports. The Xlib functions are looked up by name at run time, so only their types come
 * from the headers. Where the question does not apply or cannot be put, the answer is true and
 * SDL's own request has to do; false comes from an X server that was reached but did not confirm
 * it.
 */
#include "runtime/sdl/sdl_fullscreen.hpp"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace rt {

#if defined(SDL_VIDEO_DRIVER_X11)

bool windowManagerFullscreens(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills the struct, so it must be set first or the query
    // fails.
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    // SDL has loaded Xlib already: this only finds it, and it stays loaded.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return true;
    using RootWindow = Window (*)(Display*);
    using GetAttributes = Status (*)(Display*, Window, XWindowAttributes*);
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using GetProperty = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                                unsigned long*, unsigned char**);
    using Free = int (*)(void*);
    auto root = reinterpret_cast<RootWindow>(SDL_LoadFunction(xlib, "XDefaultRootWindow"));
    auto attributes = reinterpret_cast<GetAttributes>(SDL_LoadFunction(xlib, "XGetWindowAttributes"));
    auto intern = reinterpret_cast<InternAtom>(SDL_LoadFunction(xlib, "XInternAtom"));
    auto property = reinterpret_cast<GetProperty>(SDL_LoadFunction(xlib, "XGetWindowProperty"));
    auto xfree = reinterpret_cast<Free>(SDL_LoadFunction(xlib, "XFree"));
    if (!root || !attributes || !intern || !property || !xfree) return true;

    Display* d = info.info.x11.display;
    const Window r = root(d);
    // A window manager is the one client that redirects what the root
    // window's children ask for; the properties below may outlive one.
    XWindowAttributes a{};
    if (attributes(d, r, &a) == 0 || (a.all_event_masks & SubstructureRedirectMask) == 0) return false;
    // With True an atom is only looked up, not created: None means that no client has ever named
    // it, so it cannot be on the list.
    const Atom supported = intern(d, "_NET_SUPPORTED", True), full = intern(d, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || full == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most the first 1024 atoms are read.
    if (property(d, r, supported, 0, 1024, False, XA_ATOM, &type, &format, &n, &after, &data) != Success) return false;
    bool found = false;
    // A property that is not set still returns Success, with type None and no items.
    if (data != nullptr && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);  // Xlib hands 32-bit items as longs
        for (unsigned long i = 0; i < n && !found; ++i) found = atoms[i] == full;
    }
    if (data != nullptr) xfree(data);
    return found;
}

#else

bool windowManagerFullscreens(SDL_Window*) { return true; }

#endif

}  // namespace rt
