/*
 * Fills the sound bank and hands the runtime one builder function for each of the four screens. A
 * builder creates its screen's objects in a fixed order, passing each the shared Game and, where
 * it has a place on the screen, a position from that screen's layout namespace. Buttons that
 * change screens carry the target room as an argument, so the routes between screens can be read
 * here.
 */
#include "app/screens.hpp"

#include "board/cell.hpp"
#include "cards/cards.hpp"
#include "draw/start.hpp"
#include "shell/hud.hpp"
#include "shell/info.hpp"
#include "shell/layout.hpp"
#include "shell/title.hpp"

namespace tamberlo {

void registerSounds(rt::SoundBank& bank) {
    // The index doubles as the enum value, and provideSounds walks the same range to supply the
    // samples, so an entry skipped or moved here would no longer line up with its recipe.
    for (int i = 0; i < kSoundCount; ++i) bank.add(soundName(static_cast<Sound>(i)));
}

namespace {

void buildTitle(rt::Runtime& r, Game& g) {
    namespace T = layout::title;
    r.create<Decor>(g, "sTitleBack", 0, 0, layout::kBackLayer);
    r.create<Decor>(g, "sLogo", T::kLogo.x, T::kLogo.y, layout::kPlateLayer);
    r.create<Controller>(g);
    r.create<NavButton>(g, KPlay, "sPlay", T::kPlay.x, T::kPlay.y, ClassicRoom);
    r.create<NavButton>(g, KInfo, "sInfo", T::kInfo.x, T::kInfo.y, HelpRoom);
    r.create<NavButton>(g, KPayoutBoard, "sPayoutBoard", T::kPayoutBoard.x, T::kPayoutBoard.y, PaysRoom);
    r.create<Website>(g, T::kWebsite.x, T::kWebsite.y);
    r.create<RateGame>(g, T::kRateGame.x, T::kRateGame.y);
    r.create<De1>(g, T::kDe1.x, T::kDe1.y);
    r.create<Music>(g, T::kMusic.x, T::kMusic.y);
}

void buildGame(rt::Runtime& r, Game& g) {
    namespace G = layout::game;
    r.create<Decor>(g, "sGameBack", 0, 0, layout::kBackLayer);
    // The controller comes first: its screen start is the game-screen reset.
    r.create<ControllerGame>(g);
    r.create<PayoutBox>(g, G::kPayoutBox.x, G::kPayoutBox.y);
    // Cells and cards count from 1 up to and including the limit; there is no number 0.
    for (int n = 1; n <= kNumbers; ++n) r.create<Cell>(g, n);
    for (int k = 1; k <= kCards; ++k) r.create<CardButton>(g, k, G::cardButton(k).x, G::cardButton(k).y);
    r.create<AllWord>(g, G::kAllWord.x, G::kAllWord.y);
    r.create<Switch>(g, G::kSwitch.x, G::kSwitch.y);
    // One class serves both bet buttons: false goes with the bet-one position, true with bet-max.
    r.create<BetButton>(g, false, G::kBetOne.x, G::kBetOne.y);
    r.create<BetButton>(g, true, G::kBetMax.x, G::kBetMax.y);
    r.create<QuickPick>(g, G::kQuickPick.x, G::kQuickPick.y);
    r.create<Erase>(g, G::kErase.x, G::kErase.y);
    r.create<TrashButton>(g, G::kTrash.x, G::kTrash.y);
    // START begins the round; the round plays the game.
    Round& round = r.create<Round>(g);
    // Takes the round by reference, so the round has to be created first.
    r.create<StartRoll>(g, round, G::kStart.x, G::kStart.y);
    r.create<SpeedPick>(g, G::kSpeedPick.x, G::kSpeedPick.y);
    r.create<FalseTop>(g, G::kFalseTop.x, G::kFalseTop.y);
    r.create<HomeButton>(g, G::kHome.x, G::kHome.y);
}

void buildPays(rt::Runtime& r, Game& g) {
    namespace P = layout::pays;
    r.create<Decor>(g, "sPaysBack", 0, 0, layout::kBackLayer);
    r.create<ControllerPayTables>(g);
    r.create<PaysSpotsDown>(g, P::kDown.x, P::kDown.y);
    r.create<PaysSpotsUp>(g, P::kUp.x, P::kUp.y);
    r.create<NavButton>(g, KReturn, "sReturn", P::kReturn.x, P::kReturn.y, GameStart);
}

void buildHelp(rt::Runtime& r, Game& g) {
    namespace H = layout::help;
    r.create<Decor>(g, "sHelpBack", 0, 0, layout::kBackLayer);
    r.create<ControllerHelp>(g);
    r.create<NavButton>(g, KReturn, "sReturn", H::kReturn.x, H::kReturn.y, GameStart);
}

}  // namespace

void addScreens(rt::Runtime& r, Game& g) {
    // The builders hold the Game by reference, so it must outlive the runtime; Session declares
    // game before runtime, which destroys them in the right order.
    r.addScreen(GameStart, [&g](rt::Runtime& rr) { buildTitle(rr, g); });
    r.addScreen(ClassicRoom, [&g](rt::Runtime& rr) { buildGame(rr, g); });
    r.addScreen(PaysRoom, [&g](rt::Runtime& rr) { buildPays(rr, g); });
    r.addScreen(HelpRoom, [&g](rt::Runtime& rr) { buildHelp(rr, g); });
}

}  // namespace tamberlo
