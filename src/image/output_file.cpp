#include "image/output_file.h"

namespace vx20 {

MessageId writeProblem(OutputFile& file, const std::uint8_t* data, std::size_t size) {
    const WriteResult result = file.write(data, size);
    if (result.failed) {
        return MessageId::WriteFailed;
    }
    if (result.count != size) {
        return MessageId::WrongByteCount;
    }
    return MessageId::None;
}

int writeChecked(TransferWindow& window, OutputFile& file, const std::uint8_t* data,
                 std::size_t size) {
    const MessageId problem = writeProblem(file, data, size);
    if (problem == MessageId::None) {
        return 0;
    }
    showMessage(window, problem);
    return 1;
}

}  // namespace vx20
