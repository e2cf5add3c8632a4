// Object kinds and screens of the game.
#pragma once

#include <string>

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
    KCardA,  // KCardA + k - 1 is the button of card k; through KCardA + 19
    KSwitch = KCardA + 20,
    KAllWord,
    KPurpleMarker,  // KPurpleMarker + k - 1 is card k's mark kind; through KTMarker
    KStarMarker = KPurpleMarker + 20,
    KBetOne,
    KBetMax,
    KTrashButton,
    KErase,
    KQuickPick,
    KNormal,        // the eighty board cells: one kind that takes its number
    KFalseNumber1,  // KFalseNumber1 + K - 1 is ball K; through KFalseNumber1 + 19
    KStartRoll = KFalseNumber1 + 20,
    KCrown,
    KRound,  // the game from START to its end
    KKindCount
};

inline constexpr rt::KindId cardButtonKind(int k) { return KCardA + k - 1; }
inline constexpr rt::KindId markKind(int k) { return KPurpleMarker + k - 1; }
inline constexpr rt::KindId ballKind(int pos) { return KFalseNumber1 + pos - 1; }
inline constexpr bool isMarkKind(rt::KindId id) { return id >= KPurpleMarker && id < KPurpleMarker + 20; }
inline constexpr int cardOfMarkKind(rt::KindId id) { return id - KPurpleMarker + 1; }
inline constexpr bool isBallKind(rt::KindId id) { return id >= KFalseNumber1 && id < KFalseNumber1 + 20; }
inline constexpr int positionOfBallKind(rt::KindId id) { return id - KFalseNumber1 + 1; }

// The card's letter, 'A' for card 1.
inline constexpr char cardLetter(int k) { return static_cast<char>('A' + k - 1); }

// The names the game gives its kinds ("CardA", "PurpleMarker", "Normal").
std::string kindName(rt::KindId id);

enum Screen : rt::ScreenId { GameStart = 0, ClassicRoom, PaysRoom, HelpRoom };

// The game's sounds, registered in this order.
enum Sound : rt::SoundId { SMenuSelect = 0, SDong, SDing, SWin, SBigWin, SLose, SBackgroundMusic1, kSoundCount };
const char* soundName(Sound s);

}  // namespace tamberlo
