// The limits the machine puts on the process, met before anything starts,
// so that none of them ends the game with a signal.
#pragma once

#include <string>

namespace rt {

// Makes the process fit its limits:
// - a write past the file-size limit fails with EFBIG, to be told as a
//   failed save, instead of ending the process with SIGXFSZ;
// - under a limit on its address space, threads share one malloc arena:
//   each arena reserves tens of megabytes, and glibc's malloc can crash
//   when it cannot make one;
// - the soft limit on open files is raised to `descriptors` where the hard
//   one allows.
// "" when the process can run; otherwise the one line that says why not.
std::string fitLimits(int descriptors);

// Whether the address space is limited (ulimit -v): then work that could
// be spread over threads is done on one.
bool addressSpaceLimited();

}  // namespace rt
