// Object kinds of the shell, the screens and the sounds of the game.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "rules/keno.hpp"
#include "runtime/types.hpp"

namespace tamberlo {

// The kinds of the objects of this layer. Each layer above declares the
// kinds of its own objects, numbered on from the layer below it
// (cards/kinds.hpp, board/kinds.hpp, draw/kinds.hpp), so that a lower layer
// never names, nor looks for, an object of a higher one.
enum Kind : rt::KindId {
    KDecor = 1,  // backdrops: no behaviour
    KController,
    KControllerGame,
    KControllerPayTables,
    KControllerHelp,
    KPlay,
    KInfo,
    KPayoutBoard,
    KReturn,
    KHomeButton,
    KWebsite,
    KRateGame,
    KDe1,
    KMusic,
    KSpeedPick,
    KFalseTop,
    KPayoutBox,
    KPaysSpotsUp,
    KPaysSpotsDown,
    kShellKindEnd
};

// A kind's name ("Decor", "Switch"); the runs of twenty (card buttons,
// marks, balls) are named by rule.
struct KindName {
    rt::KindId kind;
    std::string_view name;
};
// A run of kinds named by rule: `first` to `first + length - 1`.
struct KindRun {
    rt::KindId first;
    int length;
};

// Whether `names` names every kind from `first` to before `end` once, in
// order, with the runs left out: checked at compile time by each layer, so
// that a kind added without a name, or a name out of place, fails to build.
template <std::size_t N>
constexpr bool namesEveryKindInOrder(const KindName (&names)[N], rt::KindId first, rt::KindId end,
                                     std::span<const KindRun> runs = {}) {
    rt::KindId next = first;
    auto skipRuns = [&] {
        for (bool moved = true; moved;) {
            moved = false;
            for (const KindRun& r : runs)
                if (next == r.first && r.length > 0) {
                    next += r.length;
                    moved = true;
                }
        }
    };
    for (const KindName& n : names) {
        skipRuns();
        if (n.kind != next || n.name.empty()) return false;
        ++next;
    }
    skipRuns();
    return next == end;
}

inline constexpr KindName kShellKindNames[] = {
    {KDecor, "Decor"},
    {KController, "Controller"},
    {KControllerGame, "ControllerGame"},
    {KControllerPayTables, "ControllerPayTables"},
    {KControllerHelp, "ControllerHelp"},
    {KPlay, "Play"},
    {KInfo, "Info"},
    {KPayoutBoard, "PayoutBoard"},
    {KReturn, "Return"},
    {KHomeButton, "HomeButton"},
    {KWebsite, "Website"},
    {KRateGame, "RateGame"},
    {KDe1, "De1"},
    {KMusic, "Music"},
    {KSpeedPick, "SpeedPick"},
    {KFalseTop, "FalseTop"},
    {KPayoutBox, "PayoutBox"},
    {KPaysSpotsUp, "PaysSpotsUp"},
    {KPaysSpotsDown, "PaysSpotsDown"},
};
static_assert(namesEveryKindInOrder(kShellKindNames, KDecor, kShellKindEnd), "kShellKindNames must name every kind");

// The name `names` gives a kind, or empty.
template <std::size_t N>
constexpr std::string_view nameIn(const KindName (&names)[N], rt::KindId id) {
    for (const KindName& n : names)
        if (n.kind == id) return n.name;
    return {};
}

enum Screen : rt::ScreenId { GameStart = 0, ClassicRoom, PaysRoom, HelpRoom };

// The game's sounds, registered in this order.
enum Sound : rt::SoundId { SMenuSelect = 0, SDong, SDing, SWin, SBigWin, SLose, SBackgroundMusic1, kSoundCount };

struct SoundName {
    Sound sound;
    const char* name;
};
inline constexpr SoundName kSoundNames[] = {
    {SMenuSelect, "MenuSelect"}, {SDong, "Dong"}, {SDing, "Ding"},
    {SWin, "Win"},               {SBigWin, "BigWin"}, {SLose, "Lose"},
    {SBackgroundMusic1, "BackgroundMusic1"},
};

constexpr bool namesEverySoundInOrder() {
    int next = 0;
    for (const SoundName& n : kSoundNames)
        if (n.sound != next++) return false;
    return next == kSoundCount;
}
static_assert(namesEverySoundInOrder(), "kSoundNames must name every sound of the enum, in its order");

const char* soundName(Sound s);

}  // namespace tamberlo
