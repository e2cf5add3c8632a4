// Where things stand, one namespace per screen. Positions are logical
// pixels of the 960 × 600 screen; an instance's sprite origin stands on it.
#pragma once

#include "runtime/types.hpp"

namespace tamberlo::layout {

// Drawing layers, lowest first.
inline constexpr int kBackLayer = -100;
inline constexpr int kPlateLayer = -50;
inline constexpr int kCellLayer = 0;
inline constexpr int kMarkLayer = 1;
inline constexpr int kStarLayer = 2;
inline constexpr int kBallLayer = 3;
inline constexpr int kControlLayer = 20;
inline constexpr int kTextLayer = 100;

struct Pos {
    float x, y;
};

// A plate of a backdrop: where its border runs (a line of 1 px centred on
// the rectangle's edges) and the radius of its corners. Texts stay clear of
// the border, inside or outside.
struct Plate {
    float x, y, w, h, r;
};

namespace title {
inline constexpr float kTickerY = 7;
inline constexpr Pos kLogo{480, 150};
inline constexpr Pos kPlay{480, 300};
inline constexpr Pos kInfo{390, 390};
inline constexpr Pos kPayoutBoard{570, 390};
inline constexpr Pos kWebsite{390, 450};
inline constexpr Pos kRateGame{570, 450};
inline constexpr Pos kDe1{390, 530};
inline constexpr Pos kMusic{570, 530};
}  // namespace title

namespace game {
// The board: the point of number n.
inline constexpr float boardX(int n) { return 305.0f + 65.0f * static_cast<float>((n - 1) % 10); }
inline constexpr float boardY(int n) {
    constexpr float rows[8] = {142, 192, 242, 292, 367, 417, 467, 517};
    return rows[(n - 1) / 10];
}
// Marks, stars and balls share one overlap box around their point: all on
// one point overlap, nothing reaches a neighbouring point (65 and 50 apart).
inline constexpr rt::Rect kPointBox{-20, -15, 40, 30};
inline constexpr Pos cardButton(int k) { return {294.0f + 32.0f * static_cast<float>(k - 1), 92}; }
inline constexpr Pos kAllWord{172, 26};
inline constexpr Pos kStart{203, 395};
inline constexpr Pos kCrown{94, 395};
inline constexpr Pos kBetOne{58, 447};
inline constexpr Pos kBetMax{138, 447};
inline constexpr Pos kQuickPick{218, 447};
inline constexpr Pos kErase{58, 491};
inline constexpr Pos kTrash{138, 491};
inline constexpr Pos kSwitch{218, 491};
inline constexpr Pos kSpeedPick{700, 27};
inline constexpr Pos kFalseTop{800, 27};
inline constexpr Pos kHome{888, 27};
inline constexpr Pos kPayoutBox{18, 90};
// The backdrop's plates: the head-up display and the controls on the left,
// the settings and the card buttons on top, the board with the bet line and
// the bankroll under it.
inline constexpr Plate kPlates[] = {{8, 6, 256, 588, 12}, {268, 6, 660, 104, 12}, {268, 116, 660, 478, 12}};
// The plate of the PayoutBox sprite, in the sprite's own pixels.
inline constexpr Plate kPayoutBoxPlate{1, 1, 234, 200, 10};

// Head-up display texts (y is the top of the text).
inline constexpr Pos kCurrent{22, 18};
inline constexpr Pos kDenom{250, 50};      // right end
inline constexpr Pos kMarked{22, 50};
inline constexpr Pos kCardWin{22, 70};
inline constexpr Pos kWinReadout{22, 548};
inline constexpr Pos kBetLine{400, 548};   // centre
inline constexpr Pos kBankroll{920, 548};  // right end, on the bet line's baseline
inline constexpr Pos kPrompt{597.5f, 321}; // centre, in the gap between the board's halves
// The rule between the board's halves: two pieces that leave the middle to
// the prompt, each ending in a small diamond.
inline constexpr float kDividerY = 329.5f;  // centre of the 1 px line
inline constexpr float kDividerLeft = 284, kDividerRight = 912;
// From the prompt's centre to either inner end: room for the widest prompt
// (353 px in DejaVu Sans Bold 14) and a margin.
inline constexpr float kDividerHalfGap = 190;
inline constexpr float kDiamondHalfW = 2.56f, kDiamondHalfH = 1.6f;
// The pay column, over the backdrop.
inline constexpr float kPayHeaderY = 95;
inline constexpr float kPayHitsX = 34;   // left end
inline constexpr float kPayWinX = 238;   // right end
inline constexpr float kPayRowY = 128;
inline constexpr float kPayRowPitch = 26;
// The all-cards summary: each value centred under its header.
inline constexpr float kSummaryHeaderY = 76;
inline constexpr float kSummaryRowY = 94;
inline constexpr float kSummaryRowPitch = 13;
inline constexpr float kSummaryColumns[5] = {38, 86, 140, 186, 234};
}  // namespace game

namespace pays {
inline constexpr Plate kPlate{60, 56, 880, 494, 12};
inline constexpr Pos kTitle{480, 16};
inline constexpr float kGridLeft = 130;
inline constexpr float kColumnWidth = 80;
inline constexpr float kHeaderY = 71;
inline constexpr float kRowTop = 114;
inline constexpr float kRowPitch = 42;
inline constexpr float kLabelX = 100;
// Strike rules start where the HITS column ends: at its divider, a line of
// 1 px on the grid's left edge.
inline constexpr float kRuleStart = kGridLeft + 0.5f;
inline constexpr float kTopPrizeShift = 6;
inline constexpr float columnX(int spots) { return kGridLeft + kColumnWidth * static_cast<float>(spots - 1) + kColumnWidth / 2; }
inline constexpr float rowMid(int hits) { return kRowTop + kRowPitch * static_cast<float>(hits - 1) + kRowPitch / 2; }
inline constexpr Pos kBet{kLabelX, 560};  // centre, under the row labels
inline constexpr Pos kDown{170, 570};
inline constexpr Pos kUp{220, 570};
inline constexpr Pos kReturn{880, 570};
}  // namespace pays

namespace help {
inline constexpr Plate kPlate{120, 70, 720, 440, 14};
inline constexpr Pos kTitle{480, 20};
inline constexpr float kParagraphY[4] = {100, 232, 310, 418};
inline constexpr Pos kReturn{880, 570};
}  // namespace help

}  // namespace tamberlo::layout
