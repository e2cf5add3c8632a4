// A draw handler that tries to change the game must not compile. Built
// with TAMBERLO_CASE_<name>, each case below must be rejected; built with
// none, the reads beside them must compile, so that a rejection means the
// case itself.
#include "shell/game.hpp"
#include "shell/kinds.hpp"

namespace tamberlo {

class Probe : public GameObject {
public:
    using GameObject::GameObject;
    void onDraw(rt::Canvas& c) const override {
        c.text(std::to_string(s().flow.bettotal), 0, 0, 0, {}, rt::Align::Left);
        (void)runtime().exists(KDecor);
        (void)runtime().first(KDecor)->visible;
        runtime().forEach(KDecor, [](const rt::Instance& in) { (void)in.x; });
        (void)game().settings().saving();
        (void)runtime().platform().kind();
#if defined(TAMBERLO_CASE_record)
        s().flow.bettotal = 0;
#elif defined(TAMBERLO_CASE_record_through_game)
        game().s.bank.credit = 0;
#elif defined(TAMBERLO_CASE_sound)
        play(SDing);
#elif defined(TAMBERLO_CASE_sound_through_runtime)
        runtime().audio().play(SDing);
#elif defined(TAMBERLO_CASE_screen_switch)
        runtime().gotoScreen(GameStart);
#elif defined(TAMBERLO_CASE_quit)
        runtime().quit();
#elif defined(TAMBERLO_CASE_save)
        game().settings().writePref("music", 2);
#elif defined(TAMBERLO_CASE_destroy)
        runtime().first(KDecor)->destroy();
#elif defined(TAMBERLO_CASE_change_each)
        runtime().forEach(KDecor, [](rt::Instance& in) { in.visible = false; });
#elif defined(TAMBERLO_CASE_create)
        runtime().create<Probe>(game(), KDecor);
#elif defined(TAMBERLO_CASE_random)
        (void)runtime().random().uniform(1, 80);
#elif defined(TAMBERLO_CASE_browser)
        (void)runtime().platform().openUrl("https://example.com/");
#elif defined(TAMBERLO_CASE_own_look)
        frame = 1;
#endif
    }
};

}  // namespace tamberlo
