/*
 * Fills the shared state when the game starts, runs the title screen's music and scrolling money
 * line, and answers presses on the navigation, link and settings buttons. The settings buttons
 * share one pattern: a press changes a preference in the shared state, then writes the same value
 * to the settings file. De1, Music and SpeedPick choose their picture from that state in onStep,
 * so their onPress never touches the frame.
 */
#include "shell/title.hpp"

#include "shell/resets.hpp"
#include "shell/style.hpp"
#include "shell/text.hpp"

namespace tamberlo {

// ---- Title screen controller -----------------------------------------------

void Controller::onGameStart() {
    // The load comes first, so startupValues works on a state that has already been through the
    // settings.
    game().settings().load(s());
    startupValues(s());
    runtime().random().seed(game().seed());
}

void Controller::onScreenStart() {
    rt::Audio& audio = runtime().audio();
    // The isPlaying test keeps a second loop from starting over one that is still running when the
    // screen starts again.
    if (!audio.isPlaying(SBackgroundMusic1) && s().prefs.music == kMusicOn) audio.loop(SBackgroundMusic1);
    setTimer(0, 1);
}

void Controller::onTimer(int) {
    int& left = s().screen.scrollleft;
    --left;
    // The text's left edge runs from 980 down to -960; the step to -961 puts it back at 980, so a
    // full pass takes 1941 ticks.
    if (left < -960) left = 980;
    setTimer(0, 1);
}

void Controller::onStep() {
    if (runtime().backspacePressed()) runtime().quit();
}

std::string Controller::tickerText(const GameState& st) {
    // The amounts are cents: 1250 reads $12.50, 500 reads $5 and a loss of 250 reads $-2.50.
    return "Total Credit $" + moneyText(st.bank.credit) + "          Win/Loss $" + moneyText(st.bank.overall) +
           "          Best Jackpot $" + moneyText(st.bank.allcardswin);
}

void Controller::onDraw(rt::Canvas& c) const {
    c.text(tickerText(s()), static_cast<float>(s().screen.scrollleft), 7, style::kTicker, style::kGold, rt::Align::Left);
}

// ---- Navigation --------------------------------------------------------------

void NavButton::onPress() {
    play(SMenuSelect);
    runtime().gotoScreen(to_);
}

void HomeButton::onPress() {
    play(SMenuSelect);
    leaveToTitle(s(), runtime());
}

void Website::onPress() {
    play(SMenuSelect);
    (void)runtime().platform().openUrl(game().links.website);
}

void RateGame::onPress() {
    play(SMenuSelect);
    rt::Platform& p = runtime().platform();
    switch (p.kind()) {
        case rt::PlatformKind::Android: (void)p.openUrl(game().links.android); break;
        case rt::PlatformKind::IOS: (void)p.openUrl(game().links.ios); break;
        case rt::PlatformKind::WindowsPhone: (void)p.openUrl(game().links.windowsPhone); break;
        case rt::PlatformKind::WindowsStore: (void)p.openUrl(game().links.windowsStore); break;
        case rt::PlatformKind::Other: break;
    }
}

// ---- Settings buttons -------------------------------------------------------

void De1::onStep() {
    // The frame is the amount's index in kDenominations, so the sprite's frames must keep the
    // table's order. An amount outside the table leaves the frame as it was.
    for (std::size_t i = 0; i < kDenominations.size(); ++i)
        if (kDenominations[i] == s().prefs.denom) frame = static_cast<double>(i);
}

void De1::onPress() {
    play(SMenuSelect);
    int& d = s().prefs.denom;
    for (std::size_t i = 0; i < kDenominations.size(); ++i)
        if (kDenominations[i] == d) {
            d = kDenominations[(i + 1) % kDenominations.size()];
            game().settings().writePref("denom", d);
            // d refers to the preference itself, so without this return the next pass would match
            // the new amount and step again.
            return;
        }
}

void Music::onStep() { frame = s().prefs.music == kMusicOff ? 1 : 0; }

void Music::onPress() {
    play(SMenuSelect);
    int& m = s().prefs.music;
    if (m == kMusicOn) {
        m = kMusicOff;
        runtime().audio().stop(SBackgroundMusic1);
    } else {
        m = kMusicOn;
        if (s().prefs.theme == kTheme) runtime().audio().loop(SBackgroundMusic1);
    }
    game().settings().writePref("music", m);
}

void SpeedPick::onStep() {
    int sp = s().prefs.speedpick;
    if (sp >= kSlowestSpeed && sp <= kFastestSpeed) frame = sp - kSlowestSpeed;
}

void SpeedPick::onPress() {
    // Dropped before the click, so a refused press is silent and the speed holds while ispicking
    // is 1.
    if (s().flow.ispicking == 1) return;
    play(SMenuSelect);
    int& sp = s().prefs.speedpick;
    sp += 1;
    // Presses go 1, 2, 3 and back to 1.
    if (sp > kFastestSpeed) sp = kSlowestSpeed;
    game().settings().writePref("speedpick", sp);
}

void FalseTop::onPress() {
    if (s().flow.ispicking == 1) return;
    play(SMenuSelect);
    int& sc = s().prefs.showcredits;
    // A value other than kShowCredits, even 0, turns into kShowCredits, so the result is one of
    // the two valid values.
    sc = sc == kShowCredits ? kShowCash : kShowCredits;
    game().settings().writePref("showcredits", sc);
}

}  // namespace tamberlo
