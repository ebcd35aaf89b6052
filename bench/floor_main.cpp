// vx20-floor: the minimal answerer of the benchmark's paced floor runs, a child process as
// vx20 is. Arguments: download|upload, the slave's path, the number of packets.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "floor_answerer.h"
#include "platform/posix/priorities.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: vx20-floor download|upload PORT PACKETS\n");
        return 2;
    }
    const std::string direction = argv[1];
    if (direction != "download" && direction != "upload") {
        std::fprintf(stderr, "vx20-floor: no direction \"%s\"\n", argv[1]);
        return 2;
    }
    // The scheduling vx20 asks for during a transfer, so that both pay the same costs.
    vx20::PosixPriorities priorities;
    priorities.raiseProcessToRealtime();
    priorities.setThreadTimeCritical();
    std::string error;
    const bool ok = vx20::bench::answerAsFloor(
        argv[2],
        direction == "download" ? vx20::bench::Direction::Download : vx20::bench::Direction::Upload,
        std::strtoul(argv[3], nullptr, 10), error);
    priorities.setThreadNormal();
    if (!ok) {
        std::fprintf(stderr, "vx20-floor: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
