// A source of a lower layer that reaches a higher one by a climbing path.
#include "../draw/round.hpp"
