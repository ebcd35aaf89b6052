// `vx20 inspect` on any files: a .urt file, or an image set whose five partition files
// (each present or not) come from the input. The report goes nowhere; what counts is that
// every offset it reads is checked.
//
// Input: a mode byte (bit 0: .urt). A .urt file is the rest of the input. An image set
// takes, per partition, a byte (0: the file is missing), a 2-byte size and the bytes.

#include <cstdio>
#include <filesystem>

#include "cli/inspect.h"
#include "fuzz_support.h"
#include "support/frame_builder.h"
#include "support/temp_dir.h"

using namespace vx20;
using namespace vx20::fuzz;

namespace {

const test::TempDir& scratch() {
    static const test::TempDir dir;
    return dir;
}

std::FILE* nowhere() {
    static std::FILE* const file = std::fopen("/dev/null", "w");
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputReader in(data, size);
    const bool urt = (in.byte() & 1) != 0;
    std::size_t got = 0;
    std::string path;
    if (urt) {
        const std::uint8_t* bytes = in.rest(got);
        path = scratch().file("fuzz.urt");
        test::frames::writeBytes(path, test::frames::Bytes(bytes, bytes + got));
    } else {
        path = scratch().file("fuzz.dat");
        for (const auto& info : partitionTable) {
            const std::string name = partitionPath(path, info.partition);
            const bool present = in.byte() != 0;
            const std::uint8_t* bytes = in.bytes(in.u16(), got);
            std::error_code error;
            std::filesystem::remove(name, error);
            if (present) {
                test::frames::writeBytes(name, test::frames::Bytes(bytes, bytes + got));
            }
        }
    }
    const int status = cli::runInspectCommand(path, {nowhere(), nowhere()});
    expect(status == 0 || status == 1, "inspect ends sound or not sound");
    return 0;
}
