/*
 * Turns one write's result into a single problem; a failed write counts as Failed even when it
 * stored some bytes.
 */
#include "image/output_file.h"

namespace vx20 {

WriteProblem writeWhole(OutputFile& file, const std::uint8_t* data, std::size_t size) {
    const WriteResult result = file.write(data, size);
    if (result.failed) {
        return WriteProblem::Failed;
    }
    if (result.count != size) {
        return WriteProblem::WrongByteCount;
    }
    return WriteProblem::None;
}

}  // namespace vx20
