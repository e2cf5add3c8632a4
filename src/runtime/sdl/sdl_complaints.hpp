// Trouble with a file, a font or a texture is told once on stderr, however
// many frames run into it again.
#pragma once

#include <set>
#include <string>

#include "runtime/say.hpp"

namespace rt {

class Complaints {
public:
    // `what` names the trouble; only its first message is printed.
    void once(const std::string& what, const std::string& message) {
        if (told_.insert(what).second) say(message);
    }

private:
    std::set<std::string> told_;
};

}  // namespace rt
