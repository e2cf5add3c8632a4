// Object kinds and screens of the game.
#pragma once

#include <string>
#include <string_view>

#include "rules/keno.hpp"
#include "runtime/types.hpp"

namespace tamberlo {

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
    KCardA,  // KCardA + k - 1 is the button of card k, one kind per card
    KSwitch = KCardA + kCards,
    KAllWord,
    KPurpleMarker,  // KPurpleMarker + k - 1 is card k's mark kind
    KStarMarker = KPurpleMarker + kCards,
    KBetOne,
    KBetMax,
    KTrashButton,
    KErase,
    KQuickPick,
    KNormal,        // the eighty board cells: one kind that takes its number
    KFalseNumber1,  // KFalseNumber1 + K - 1 is ball K, one kind per draw position
    KStartRoll = KFalseNumber1 + kBalls,
    KCrown,
    KRound,  // the game from START to its end
    KKindCount
};

inline constexpr rt::KindId cardButtonKind(int k) { return KCardA + k - 1; }
inline constexpr rt::KindId markKind(int k) { return KPurpleMarker + k - 1; }
inline constexpr rt::KindId ballKind(int pos) { return KFalseNumber1 + pos - 1; }
inline constexpr bool isCardButtonKind(rt::KindId id) { return id >= KCardA && id < KCardA + kCards; }
inline constexpr bool isMarkKind(rt::KindId id) { return id >= KPurpleMarker && id < KPurpleMarker + kCards; }
inline constexpr int cardOfMarkKind(rt::KindId id) { return id - KPurpleMarker + 1; }
inline constexpr bool isBallKind(rt::KindId id) { return id >= KFalseNumber1 && id < KFalseNumber1 + kBalls; }
inline constexpr int positionOfBallKind(rt::KindId id) { return id - KFalseNumber1 + 1; }

// The card's letter, 'A' for card 1.
inline constexpr char cardLetter(int k) { return static_cast<char>('A' + k - 1); }

// The names the game gives its kinds ("CardA", "PurpleMarker", "Normal").
std::string kindName(rt::KindId id);
// Card k's mark kind: "PurpleMarker", "GreenMarker", "OrangeMarker",
// "PinkMarker", then "EMarker" to "TMarker"; and its sprite, "s" and the name.
std::string markName(int card);
std::string markSprite(int card);

// The names of the kinds that stand alone; the runs of twenty (card
// buttons, marks, balls) are named by rule.
struct KindName {
    Kind kind;
    std::string_view name;
};
inline constexpr KindName kKindNames[] = {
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
    {KSwitch, "Switch"},
    {KAllWord, "AllWord"},
    {KStarMarker, "StarMarker"},
    {KBetOne, "BetOne"},
    {KBetMax, "BetMax"},
    {KTrashButton, "TrashButton"},
    {KErase, "Erase"},
    {KQuickPick, "QuickPick"},
    {KNormal, "Normal"},
    {KStartRoll, "StartRoll"},
    {KCrown, "Crown"},
    {KRound, "Round"},
};

// Every kind once, in the enum's order, the runs left out: a kind added to
// the enum without a name, or a name out of place, fails to compile.
constexpr bool namesEveryKindInOrder() {
    rt::KindId next = KDecor;
    for (const KindName& n : kKindNames) {
        while (next == KCardA || next == KPurpleMarker || next == KFalseNumber1)
            next += next == KFalseNumber1 ? kBalls : kCards;
        if (n.kind != next || n.name.empty()) return false;
        ++next;
    }
    return next == KKindCount;
}
static_assert(namesEveryKindInOrder(), "kKindNames must name every kind of the enum, in its order");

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
