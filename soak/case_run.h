#pragma once
// Plays one soak case: the box emulator on a new pseudo-terminal (on a thread of this
// process, behind a line that can be cut), the real vx20 program as a child process on its
// slave, the faults from around the program, and then the checks of what is left: on the
// box's side and on the disk, never from vx20's own words.

#include <string>
#include <vector>

#include "soak_case.h"

namespace vx20::soak {

enum class Ending { Completed, Failed, Crashed, WrongStatus, Hung, Skipped, Count };

const char* endingName(Ending ending);

struct RunOptions {
    std::string vx20;      // the program under test
    std::string workRoot;  // each case works in workRoot/case-N
    bool verbose = false;  // print the box's lines and vx20's output
    bool keep = false;     // keep the case's folder even when it passed
};

struct CaseResult {
    Ending ending = Ending::Skipped;
    int exitStatus = -1;
    double seconds = 0;
    std::vector<std::string> violations;
    std::vector<std::string> notes;  // facts worth a line that break no rule
};

CaseResult runCase(const SoakCase& c, const RunOptions& options);

}  // namespace vx20::soak
