/*
 * Keeps the game screen's per-frame values and draws its text. The step handler takes Backspace to
 * the title screen; the end step then totals the bets and copies the current card's bet and mark
 * count into the flow record, where drawing and later handlers find them. A current card of 0
 * means that no card is chosen: drawing then shows the summary of all cards instead of one card's
 * pay column, and the column's backdrop hides. Drawing itself changes no game state.
 */
#include "shell/hud.hpp"

#include <array>

#include "rules/paytable.hpp"
#include "shell/layout.hpp"
#include "shell/resets.hpp"
#include "shell/style.hpp"
#include "shell/text.hpp"

namespace tamberlo {

namespace L = layout::game;
using rt::Align;

namespace {

// The summary's card letters in their cards' colours, lightened where a
// colour would not stand out from the plate under it.
rt::Color summaryLetter(int k) {
    // Built on the first call and kept, so the contrast work is not repeated each frame. Slot 0
    // stays unused, which lets k index the table directly from 1 to kCards.
    static const auto inks = [] {
        std::array<rt::Color, kCards + 1> a{};
        for (int j = 1; j <= kCards; ++j)
            a[static_cast<std::size_t>(j)] =
                style::readableOn(style::kCardColors[static_cast<std::size_t>(j)], style::kLetterPlate, style::kReadable);
        return a;
    }();
    return inks[static_cast<std::size_t>(k)];
}

}  // namespace

void ControllerGame::onScreenStart() { gameScreenReset(s()); }

void ControllerGame::onStep() {
    if (runtime().backspacePressed()) leaveToTitle(s(), runtime());
}

// The total is summed afresh from the cards, so it cannot drift from them: bets of 5 and 3 with
// the rest at 0 give 8.
void ControllerGame::onEndStep() {
    GameState& st = s();
    GameFlow& f = st.flow;
    int total = 0;
    for (int k = 1; k <= kCards; ++k) total += st.cards[static_cast<std::size_t>(k)].bet;
    f.bettotal = total;
    // Leaving for the title screen: the leave-to-title reset's values are
    // what the title screen opens with.
    if (runtime().switchPending()) return;
    // With no card current the mirrors keep their old values; onDraw reads them only when a card
    // is current.
    if (const int k = f.kenocard; k != 0) {
        f.numberspicked = st.cards[static_cast<std::size_t>(k)].numberspicked;
        f.bet = st.cards[static_cast<std::size_t>(k)].bet;
    }
}

void ControllerGame::onDraw(rt::Canvas& c) const {
    const GameState& st = s();
    const GameFlow& f = st.flow;
    // This choice affects the bankroll and the win readout only; bets and pay rows stay plain
    // counts in either mode.
    const bool showCredits = st.prefs.showcredits == kShowCredits;

    // The card itself is named by AllWord, beside this label.
    c.text("Current:", L::kCurrent.x, L::kCurrent.y, style::kBodyBold, style::kSoft, Align::Left);

    c.text(showCredits ? "CREDIT  " + num(st.bank.credits) : "CASH  $" + moneyText(st.bank.credit), L::kBankroll.x,
           L::kBankroll.y, style::kLabel, style::kIvory, Align::Right);

    if (f.resultOnShow)
        c.text(showCredits ? "WIN  " + num(f.wincountup) : "WIN  $" + moneyText(f.wincountupmoney), L::kWinReadout.x,
               L::kWinReadout.y, style::kLabel, style::kGold, Align::Left);

    const int k = f.kenocard;
    if (k == 0) {
        c.text("BET " + num(f.bettotal), L::kBetLine.x, L::kBetLine.y, style::kLabel, style::kIvory, Align::Center);
    } else {
        const CardState& card = st.cards[static_cast<std::size_t>(k)];
        // The std::string at the front makes + join text; a bare literal plus a character would
        // move a pointer instead.
        c.text(std::string("BET ") + cardLetter(k) + " " + num(card.bet), L::kBetLine.x, L::kBetLine.y, style::kLabel,
               style::kIvory, Align::Center);
        c.text("MARKED " + num(card.numberspicked), L::kMarked.x, L::kMarked.y, style::kBodyBold, style::kIvory,
               Align::Left);
        c.text("WIN " + num(card.paid), L::kCardWin.x, L::kCardWin.y, style::kBodyBold, style::kIvory, Align::Left);
    }

    c.text(st.prefs.denom == kDollarDenomination ? std::string("$1") : num(st.prefs.denom) + "\u00A2", L::kDenom.x, L::kDenom.y,
           style::kLabel, style::kGold, Align::Right);

    if (f.ispicking == 0) {
        // The session test comes first, so a nonzero session gets the first prompt whether or not
        // a card is current.
        const char* prompt = f.session != 0 ? "CHANGE CARD/BET/SPOTS OR TOUCH START"
                             : k == 0       ? "CHOOSE A KENO CARD & MAKE YOUR BETS"
                                            : "MAKE BET, MARK SPOTS & TOUCH START";
        c.text(prompt, L::kPrompt.x, L::kPrompt.y, style::kBodyBold, style::kGold, Align::Center);
    }

    if (k != 0) {
        c.text("HITS", L::kPayHitsX, L::kPayHeaderY, style::kBodyBold, style::kGold, Align::Left);
        c.text("WIN", L::kPayWinX, L::kPayHeaderY, style::kBodyBold, style::kGold, Align::Right);
        // The column works from the mirrors in flow, while the lines above read the card's own
        // record.
        const int spots = f.numberspicked;
        float rowY = L::kPayRowY;
        // One row for each paying hit count, packed without gaps: the rows start at 128, 154, 180
        // and so on.
        for (int h : paytable::payingHits(spots)) {
            c.text(num(h), L::kPayHitsX + 6, rowY, style::kLabel, style::kIvory, Align::Left);
            // Widened before the multiplication so that the product is not computed in int. A bet
            // of 5 at a multiplier of 3 shows 15.
            c.text(num(static_cast<std::int64_t>(f.bet) * paytable::multiplier(spots, h)), L::kPayWinX, rowY,
                   style::kLabel, style::kIvory, Align::Right);
            rowY += L::kPayRowPitch;
        }
    } else {
        // The headers, the cells below and kSummaryColumns share one index, so a column must be
        // added or moved in all three.
        static const char* const heads[5] = {"CARDS", "BET", "MARKED", "HIT", "WIN"};
        for (int i = 0; i < 5; ++i)
            c.text(heads[i], L::kSummaryColumns[i], L::kSummaryHeaderY, style::kSmallBold, style::kGold, Align::Center);
        for (int card = 1; card <= kCards; ++card) {
            const CardState& cs = st.cards[static_cast<std::size_t>(card)];
            // Rows count from card 1, so card 3 stands at 94 + 13 * 2 = 120.
            const float rowY = L::kSummaryRowY + L::kSummaryRowPitch * static_cast<float>(card - 1);
            // Cards without a bet are dimmed, except for the letter, which keeps its card's
            // colour.
            const rt::Color ink = cs.bet > 0 ? style::kIvory : style::kQuiet;
            const std::string cells[5] = {std::string(1, cardLetter(card)), num(cs.bet), num(cs.numberspicked),
                                          num(cs.hit), num(cs.paid)};
            for (int i = 0; i < 5; ++i)
                c.text(cells[i], L::kSummaryColumns[i], rowY, i == 0 ? style::kSummaryBold : style::kSummary,
                       i == 0 ? summaryLetter(card) : ink, Align::Center);
        }
    }
}

PayoutBox::PayoutBox(rt::Runtime& r, Game& game, float px, float py) : GameObject(r, game, KPayoutBox) {
    x = px;
    y = py;
    useSprite("sPayoutBox");
    layer = layout::kPlateLayer;
    // Hidden until the first step has looked at the current card.
    visible = false;
}

void PayoutBox::onStep() { visible = s().flow.kenocard != 0; }

}  // namespace tamberlo
