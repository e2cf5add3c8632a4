// Game states worth looking at: for screenshots and the layout test.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace testing_support {

struct Scene {
    std::string name;
    std::string ini;  // savedata.ini before start-up
    std::function<void(Harness&)> play;
};

const std::vector<Scene>& scenes();

// Test names and failure messages show the scene's name.
inline void PrintTo(const Scene& s, std::ostream* os) { *os << s.name; }

}  // namespace testing_support
