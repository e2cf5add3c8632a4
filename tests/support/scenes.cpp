/*
 * Holds a fixed table of named game states, each with its ini text and a function that plays a
 * harness into that state. The play functions act only on the harness they are given, so the ini
 * text has to be in place before that harness starts. Scenes that need a known result script the
 * twenty balls before pressing START, then run frames until the picking flag drops.
 */
#include "support/scenes.hpp"

#include "draw/round.hpp"

namespace testing_support {

namespace {

// Tests the condition before each frame, so nothing runs if it already holds. After 5000 frames it
// returns without reporting a failure.
void runUntil(Harness& h, const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) h.frames(1);
}

void twentyFullCards(Harness& h) {
    for (int k = 1; k <= 20; ++k) {
        h.press(cardButtonKind(k));
        h.press(KBetMax);
        // Steps of 7 span only 63, so the ten numbers of a card are distinct even when they wrap
        // at 80: card 1 marks 4, 11, 18 up to 67, and card 20 marks 61, 68, 75, then 2.
        for (int i = 0; i < 10; ++i) h.pressCell((k * 3 + i * 7) % 80 + 1);
    }
}

}  // namespace

const std::vector<Scene>& scenes() {
    // Built on the first call and kept until the program ends, so references to the scenes stay
    // valid.
    static const std::vector<Scene> all = {
        {"title", "", [](Harness& h) { h.frames(400); }},
        {"title-negative", "[fakemoney]\ncredit=99999.99\noverall=-123456.78\nallcardswin=2000000\n",
         [](Harness& h) {
             h.frames(1);
             // Written straight into the state, so one more frame has to run before the canvas can
             // show it.
             h.state().screen.scrollleft = 10;
             h.frames(1);
         }},
        {"game-empty", "", [](Harness& h) { h.enterGame(); }},
        {"game-card-view", "",
         [](Harness& h) {
             h.enterGame();
             h.setUpCard(3, 3, {5, 17, 28, 44, 63});
         }},
        {"game-card-ten", "[prefs]\ndenom=100\nshowcredits=2\n[fakemoney]\ncredit=99999.99\n",
         [](Harness& h) {
             h.enterGame();
             h.setUpCard(20, 10, {1, 12, 23, 34, 45, 56, 67, 78, 9, 80});
         }},
        {"game-all-cards", "",
         [](Harness& h) {
             h.enterGame();
             twentyFullCards(h);
             h.press(KSwitch);
         }},
        {"game-drawing", "[prefs]\nspeedpick=3\n",
         [](Harness& h) {
             h.enterGame();
             twentyFullCards(h);
             h.press(KStartRoll);
             // The 3 has to match speedpick in this scene's ini text, or the frames no longer add
             // up to fourteen balls.
             h.frames(tamberlo::Round::speedDelay(3) * 14);  // fourteen balls
         }},
        {"game-result", "[prefs]\nspeedpick=3\n",
         [](Harness& h) {
             h.enterGame();
             twentyFullCards(h);
             h.press(KStartRoll);
             runUntil(h, [&] { return h.state().flow.ispicking == 0; });
             h.frames(5);
         }},
        {"game-result-card", "[prefs]\nspeedpick=3\n",
         [](Harness& h) {
             h.enterGame();
             h.setUpCard(1, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
             // The script holds all ten marked numbers, so the card hits ten out of ten.
             h.script({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
             h.press(KStartRoll);
             runUntil(h, [&] { return h.state().flow.ispicking == 0; });
             h.press(KCardA);
         }},
        // Every card's ring on a drawn cell (numbers 1 to 20, lit) and on
        // an ivory one (21 to 40, unlit).
        {"game-every-colour", "[prefs]\nspeedpick=3\n",
         [](Harness& h) {
             h.enterGame();
             // Card 7, for example, marks 7 and 27: one hit and one miss against the scripted
             // balls.
             for (int k = 1; k <= 20; ++k) h.setUpCard(k, 1, {k, 20 + k});
             h.press(KSwitch);
             h.script({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
             h.press(KStartRoll);
             runUntil(h, [&] { return h.state().flow.ispicking == 0; });
         }},
        {"game-big-cash", "[prefs]\ndenom=100\nshowcredits=2\n[fakemoney]\ncredit=99999.99\n",
         [](Harness& h) {
             h.enterGame();
             for (int k = 1; k <= 20; ++k) h.setUpCard(k, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
             h.script({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
             // This scene's ini text leaves speedpick out, so it is set here, before START.
             h.state().prefs.speedpick = 3;
             h.press(KStartRoll);
             runUntil(h, [&] { return h.state().flow.ispicking == 0; });
             h.frames(2);
         }},
        {"pays-1", "", [](Harness& h) { h.press(KPayoutBoard); }},
        {"pays-10", "",
         [](Harness& h) {
             h.press(KPayoutBoard);
             for (int i = 0; i < 9; ++i) h.press(KPaysSpotsUp);
         }},
        {"help", "", [](Harness& h) { h.press(KInfo); }},
    };
    return all;
}

}  // namespace testing_support
