/*
 * Draws the pay-table and help screens and handles their input. The pay figures are worked out at
 * each drawing from one coin count in the screen record, so the two buttons only change that count
 * within the bet limits and the table follows. Backspace on either screen uses the same
 * leave-to-title reset as the game screen. The help is fixed text.
 */
#include "shell/info.hpp"

#include "rules/paytable.hpp"
#include "shell/layout.hpp"
#include "shell/resets.hpp"
#include "shell/style.hpp"
#include "shell/text.hpp"

namespace tamberlo {

namespace P = layout::pays;
using rt::Align;

void ControllerPayTables::onStep() {
    if (runtime().backspacePressed()) leaveToTitle(s(), runtime());
}

void ControllerPayTables::onDraw(rt::Canvas& c) const {
    const int coins = s().screen.payoutcoins;
    // Text tops for a line centred on a row's middle.
    auto rowTop = [](int h, float lineHalf) { return P::rowMid(h) - lineHalf; };

    c.text("PAYOUT TABLES", P::kTitle.x, P::kTitle.y, style::kTitle, style::kGold, Align::Center);
    c.text("HITS", P::kLabelX, P::kHeaderY + 8, style::kLabel, style::kGold, Align::Center);
    c.text("BET: " + num(coins), P::kBet.x, P::kBet.y, style::kLabel, style::kIvory, Align::Center);
    for (int h = 1; h <= kMaxSpots; ++h)
        c.text(num(h), P::kLabelX, rowTop(h, 10), style::kLabel, style::kGold, Align::Center);

    // Rules through the cells that cannot occur: more hits than spots.
    for (int h = 1; h <= kMaxSpots; ++h) {
        // The rule ends at the centre of the last column with fewer spots than hits: for 4 hits
        // that is column 3, at 130 + 160 + 40 = 330. One hit has no such column, and columnX(0)
        // would lie left of the start, so it gets a stub of 12 pixels.
        const float end = h == 1 ? P::kRuleStart + 12 : P::columnX(h - 1);
        c.line(P::kRuleStart, P::rowMid(h), end, P::rowMid(h), style::kDim, 2);
    }

    for (int spots = 1; spots <= kMaxSpots; ++spots) {
        const std::string head = num(spots) + (spots == 1 ? " Spot#Marked" : " Spots#Marked");
        c.text(head, P::columnX(spots), P::kHeaderY, style::kSmallBold, style::kSoft, Align::Center);
    }

    // Hits stop at the column's spots, which leaves the cells under the rules empty.
    for (int spots = 1; spots <= kMaxSpots; ++spots)
        for (int h = 1; h <= spots; ++h) {
            const int m = paytable::multiplier(spots, h);
            // A zero multiplier means the hit count pays nothing; a dash tells it apart from a
            // cell that cannot occur.
            if (m == 0) {
                c.text("\u2013", P::columnX(spots), rowTop(h, 10), style::kLabel, style::kDim, Align::Center);
                continue;
            }
            // Three coins at a multiplier of 12 show 36; the cast widens the product before it is
            // formed.
            const std::string pay = num(static_cast<std::int64_t>(coins) * m);
            // Larger lettering needs the larger half height, 10 against 9, to stay centred on the
            // row.
            if (spots == kMaxSpots && h == kMaxSpots)  // the top prize
                c.text(pay, P::columnX(spots) - P::kTopPrizeShift, rowTop(h, 10), style::kLabel, style::kGold,
                       Align::Center);
            else
                c.text(pay, P::columnX(spots), rowTop(h, 9), style::kBody, style::kIvory, Align::Center);
        }
}

// The limit is tested before the sound, so a press at kMaxBet is silent and changes nothing.
void PaysSpotsUp::onPress() {
    int& coins = s().screen.payoutcoins;
    if (coins >= kMaxBet) return;
    play(SMenuSelect);
    ++coins;
}

// Mirror of the button above: at kMinBet the press is silent and the count stays.
void PaysSpotsDown::onPress() {
    int& coins = s().screen.payoutcoins;
    if (coins <= kMinBet) return;
    play(SMenuSelect);
    --coins;
}

// Adjacent literals join into one paragraph, so each line but a paragraph's last needs its own
// '#'. Entries pair by index with kParagraphY; the first has 232 - 100 = 132 pixels before the
// second begins.
const char* const ControllerHelp::kParagraphs[4] = {
    "Keno is easy to play:#"
    "CHOOSE A KENO CARD (A TO T), PLACE A BET OF 1 TO 10 CREDITS,#"
    "MARK 2 TO 10 NUMBERS, THEN CHOOSE ANOTHER CARD AND REPEAT,#"
    "AND PRESS START WHEN YOU ARE SATISFIED. Good luck! Aim to hit#"
    "as many of your picked numbers as you can for higher payouts, just like a lottery.",
    "NOTE: You do not have to use all 20 cards.#"
    "Play any combination of cards, with any bet on each card.",
    "Tamberlo has the same odds and payouts as keno in a casino,#"
    "so you can practise and master keno at home#"
    "without risking any of your own money.#"
    "Tamberlo is a fun variation on traditional single-play keno.",
    "This version stays close to the casino game and adds a few extras:#"
    "soothing background music, sound effects, a statistics tracker#"
    "and colourful graphics.",
};

void ControllerHelp::onStep() {
    if (runtime().backspacePressed()) leaveToTitle(s(), runtime());
}

void ControllerHelp::onDraw(rt::Canvas& c) const {
    namespace H = layout::help;
    c.text("GAME HELP & RULES", H::kTitle.x, H::kTitle.y, style::kTitle, style::kGold, Align::Center);
    // Index 1, the note, is set apart in bold and gold; moving the paragraphs means changing this
    // test too. 480 is the middle of the 960-pixel screen.
    for (int i = 0; i < 4; ++i)
        c.text(kParagraphs[i], 480, H::kParagraphY[i], i == 1 ? style::kParagraphBold : style::kParagraph,
               i == 1 ? style::kGold : style::kIvory, Align::Center);
}

}  // namespace tamberlo
