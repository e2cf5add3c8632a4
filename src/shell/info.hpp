// The pay-table screen and the help screen.
#pragma once

#include "shell/button.hpp"
#include "shell/layout.hpp"

namespace tamberlo {

// Owns the starting value of the coin count that the two buttons below change and its drawing
// reads.
class ControllerPayTables : public GameObject {
public:
    explicit ControllerPayTables(rt::Runtime& r, Game& game) : GameObject(r, game, KControllerPayTables) {
        layer = layout::kTextLayer;
    }
    // Each visit starts again at one coin, so the table opens on the bare multipliers.
    void onScreenStart() override { s().screen.payoutcoins = 1; }
    void onStep() override;
    void onDraw(rt::Canvas& c) const override;
};

// Changes only the shared count; the controller's next drawing shows the result.
class PaysSpotsUp : public Button {
public:
    PaysSpotsUp(rt::Runtime& r, Game& game, float px, float py)
        : Button(r, game, KPaysSpotsUp, "sPaysSpotsUp", px, py) {}
    void onPress() override;
};

class PaysSpotsDown : public Button {
public:
    PaysSpotsDown(rt::Runtime& r, Game& game, float px, float py)
        : Button(r, game, KPaysSpotsDown, "sPaysSpotsDown", px, py) {}
    void onPress() override;
};

// Needs no reset on entry, since its text is fixed and it keeps no state.
class ControllerHelp : public GameObject {
public:
    explicit ControllerHelp(rt::Runtime& r, Game& game) : GameObject(r, game, KControllerHelp) { layer = layout::kTextLayer; }
    void onStep() override;
    void onDraw(rt::Canvas& c) const override;
    // The four paragraphs, '#' between lines.
    static const char* const kParagraphs[4];
};

}  // namespace tamberlo
