// The names of the kinds: what messages and sprites go by.
#include "draw/kinds.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace tamberlo;

TEST(Kinds, EveryKindHasItsOwnNameAndTheRunsAreNamedByTheirCardOrBall) {
    std::set<std::string> names;
    // The valid kinds run from KDecor up to, but not including, KKindCount; the checks after the
    // loop cover a value on either side.
    for (rt::KindId k = KDecor; k < KKindCount; ++k) {
        const std::string n = kindName(k);
        EXPECT_NE(n, "?") << k;
        // The insert reports false for a name already seen, which catches duplicates.
        EXPECT_TRUE(names.insert(n).second) << n;
    }
    EXPECT_EQ(kindName(0), "?");
    EXPECT_EQ(kindName(KKindCount), "?");
    // Samples from both ends of each run, and both sides of the change from colours to letters:
    // marker 4 is PinkMarker, marker 5 is EMarker.
    const std::pair<rt::KindId, const char*> named[] = {
        {cardButtonKind(1), "CardA"},        {cardButtonKind(kCards), "CardT"}, {KSwitch, "Switch"},
        {markKind(1), "PurpleMarker"},       {markKind(4), "PinkMarker"},       {markKind(5), "EMarker"},
        {markKind(kCards), "TMarker"},       {KStarMarker, "StarMarker"},       {ballKind(1), "FalseNumber1"},
        {ballKind(kBalls), "FalseNumber20"}, {KStartRoll, "StartRoll"},         {KRound, "Round"},
    };
    for (const auto& [kind, name] : named) EXPECT_EQ(kindName(kind), name);
}

}  // namespace
