// Drawn with the real fonts (SDL back end, dummy video): in every scene no
// text overlaps another text or a control, and none is cut off by the
// screen's edge (the scrolling ticker aside).
#include <gtest/gtest.h>

#include "app/art.hpp"
#include "app/screens.hpp"
#include "app/sdl_options.hpp"
#include "support/scenes.hpp"

namespace {

using namespace testing_support;

bool overlaps(const rt::Rect& a, const rt::Rect& b) {
    // A pixel of slack: neighbouring lines of one column may touch.
    return a.x + 1 < b.x + b.w && b.x + 1 < a.x + a.w && a.y + 1 < b.y + b.h && b.y + 1 < a.y + a.h;
}

// Things a text must stay off: controls, cells and the crown.
bool isObstacle(rt::KindId k) {
    using namespace tamberlo;
    if (k == KDecor || k == KPayoutBox || k == KStarMarker || isMarkKind(k) || isBallKind(k)) return false;
    return k != KController && k != KControllerGame && k != KControllerPayTables && k != KControllerHelp;
}

class Layout : public ::testing::TestWithParam<Scene> {
protected:
    static void SetUpTestSuite() {
        tamberlo::art::registerSprites(sprites_);
        tamberlo::registerSounds(sounds_);
        rt::SdlOptions opt = tamberlo::sdlOptions("layout");
        app_ = new rt::SdlApp;
        std::string error;
        ASSERT_TRUE(app_->init(opt, sprites_, sounds_, error)) << error;
    }
    static void TearDownTestSuite() {
        delete app_;
        app_ = nullptr;
    }
    static rt::SpriteBank sprites_;
    static rt::SoundBank sounds_;
    static rt::SdlApp* app_;
};

rt::SpriteBank Layout::sprites_;
rt::SoundBank Layout::sounds_;
rt::SdlApp* Layout::app_ = nullptr;

TEST_P(Layout, NoTextOverlapsAnotherOrAControlOrLeavesTheScreen) {
    ASSERT_NE(app_, nullptr);
    const Scene& scene = GetParam();
    Harness::Options o;
    o.iniBefore = scene.ini;
    o.canvas = &app_->canvas();
    Harness h(o);
    scene.play(h);
    h.frames(1);
    const auto& texts = app_->textRects();
    ASSERT_FALSE(texts.empty());

    std::vector<std::pair<std::string, rt::Rect>> obstacles;
    h.runtime().forEachInstance([&](rt::Instance& in) {
        if (!in.visible || in.sprite() == rt::kNoSprite || !isObstacle(in.kind())) return;
        const rt::SpriteDef& d = h.spriteBank().get(in.sprite());
        obstacles.emplace_back(tamberlo::kindName(in.kind()), rt::Rect{in.x - d.ox, in.y - d.oy, float(d.w), float(d.h)});
    });

    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto& a = texts[i];
        const bool ticker = a.text.rfind("Total Credit $", 0) == 0;
        if (!ticker) {
            EXPECT_GE(a.rect.x, 0) << a.text;
            EXPECT_GE(a.rect.y, 0) << a.text;
            EXPECT_LE(a.rect.x + a.rect.w, rt::kScreenW) << a.text;
            EXPECT_LE(a.rect.y + a.rect.h, rt::kScreenH) << a.text;
        }
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            EXPECT_FALSE(overlaps(a.rect, texts[j].rect)) << '"' << a.text << "\" and \"" << texts[j].text << '"';
        for (const auto& [name, r] : obstacles)
            EXPECT_FALSE(overlaps(a.rect, r)) << '"' << a.text << "\" over " << name;
    }
}

std::string sceneName(const ::testing::TestParamInfo<Scene>& p) {
    std::string n = p.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Scenes, Layout, ::testing::ValuesIn(scenes()), sceneName);

}  // namespace
