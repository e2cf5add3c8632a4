#include "runtime/sdl/sdl_window_loss.hpp"

#include <SDL_syswm.h>

#include <cstdlib>
#include <string>

#include "runtime/say.hpp"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xproto.h>
#endif

namespace rt {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// Two ways in, since Xlib has two paths for errors. The process-wide error
// handler sees those that come with events; SDL chains to it while it runs
// but puts Xlib's default back before it closes the display, where it
// destroys the window. An extension's error hook on the display sees those
// that come while Xlib waits for a reply, closing included, and lasts as
// long as the display.
using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
using ErrorHook = int (*)(Display*, xError*, XExtCodes*, int*);
using AddExtension = XExtCodes* (*)(Display*);
using SetErrorHook = ErrorHook (*)(Display*, int, ErrorHook);

using IoErrorHandler = int (*)(Display*);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
using DisplayName = char* (*)(const char*);

std::atomic<unsigned long> gWindow{0};
std::atomic<const std::function<void()>*> gLastWords{nullptr};
std::string gDisplayName;
std::atomic<std::atomic<bool>*> gStop{nullptr};
ErrorHandler gPrevious = nullptr;

void windowGone() {
    if (std::atomic<bool>* stop = gStop.load()) stop->store(true);
}

bool aboutTheWindow(unsigned long resource) {
    const unsigned long w = gWindow.load();
    if (w == 0 || resource != w) return false;
    windowGone();
    return true;
}

int onError(Display* display, XErrorEvent* e) {
    if (aboutTheWindow(e->resourceid)) return 0;
    return gPrevious != nullptr ? gPrevious(display, e) : 0;
}

int onErrorHook(Display*, xError* e, XExtCodes*, int* result) {
    if (!aboutTheWindow(e->resourceID)) return 0;
    *result = 0;
    return 1;  // swallowed
}

int SDLCALL onEvent(void*, SDL_Event* e) {
    if (e->type == SDL_SYSWMEVENT && e->syswm.msg != nullptr && e->syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window == gWindow.load()) windowGone();
    }
    return 1;
}

int onIoError(Display*) {
    if (const std::function<void()>* words = gLastWords.exchange(nullptr); words != nullptr && *words) (*words)();
    say("lost the connection to the display " + gDisplayName);
    std::_Exit(1);
}

// The Xlib that SDL has loaded already: this only finds it, and it stays
// loaded.
void* xlib() { return SDL_LoadObject("libX11.so.6"); }

bool onX11(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace

void endWhenDisplayLost(SDL_Window* window, const std::function<void()>& lastWords) {
    SDL_SysWMinfo info;
    void* x = onX11(window, info) ? xlib() : nullptr;
    if (x == nullptr) return;
    auto setHandler = reinterpret_cast<SetIoErrorHandler>(SDL_LoadFunction(x, "XSetIOErrorHandler"));
    auto name = reinterpret_cast<DisplayName>(SDL_LoadFunction(x, "XDisplayName"));
    if (setHandler == nullptr) return;
    const char* shown = name != nullptr ? name(nullptr) : nullptr;
    gDisplayName = shown != nullptr ? shown : "";
    gLastWords.store(&lastWords);
    setHandler(onIoError);
}

void stopWhenWindowDestroyed(SDL_Window* window, std::atomic<bool>& stop) {
    SDL_SysWMinfo info;
    void* x = onX11(window, info) ? xlib() : nullptr;
    if (x == nullptr) return;
    auto setHandler = reinterpret_cast<SetErrorHandler>(SDL_LoadFunction(x, "XSetErrorHandler"));
    auto add = reinterpret_cast<AddExtension>(SDL_LoadFunction(x, "XAddExtension"));
    auto setHook = reinterpret_cast<SetErrorHook>(SDL_LoadFunction(x, "XESetError"));
    XExtCodes* codes = add != nullptr && setHook != nullptr && setHandler != nullptr ? add(info.info.x11.display) : nullptr;
    if (codes == nullptr) return;
    gWindow.store(info.info.x11.window);
    gStop.store(&stop);
    setHook(info.info.x11.display, codes->extension, onErrorHook);
    // Chain to what stands now (SDL's, made anew at each start of SDL).
    if (ErrorHandler was = setHandler(onError); was != onError) gPrevious = was;
    // Without drawing, the window's end shows only as an X event.
    SDL_DelEventWatch(onEvent, nullptr);
    SDL_AddEventWatch(onEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

#else

void stopWhenWindowDestroyed(SDL_Window*, std::atomic<bool>&) {}
void endWhenDisplayLost(SDL_Window*, const std::function<void()>&) {}

#endif

}  // namespace rt
