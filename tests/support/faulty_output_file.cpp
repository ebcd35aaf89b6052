/*
 * Forwards each call to a platform file. Writes are counted per created file, and failWith is
 * returned at the chosen write when the path matches.
 */
#include "support/faulty_output_file.h"

namespace vx20::test {

namespace {
// An empty ending never matches, which is how an empty failCreateOf or failWriteOf means never.
bool endsWith(const std::string& text, const std::string& end) {
    return !end.empty() && text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}
}  // namespace

bool FaultyOutputFile::create(const char* path) {
    if (onCreate) {
        onCreate(path);
    }
    // Recorded even when this create is made to fail.
    created.emplace_back(path);
    path_ = path;
    // Reset at each create, so failWriteAt counts from the first write into the newest file.
    writes_ = 0;
    if (endsWith(path_, failCreateOf)) {
        return false;
    }
    open_ = file_->create(path);
    return open_;
}

vx20::WriteResult FaultyOutputFile::write(const std::uint8_t* data, std::size_t size) {
    if (onWrite) {
        onWrite(size);
    }
    ++writes_;
    writeSizes.push_back(size);
    if (endsWith(path_, failWriteOf) && writes_ == failWriteAt) {
        return failWith;
    }
    return file_->write(data, size);
}

void FaultyOutputFile::close() {
    file_->close();
    open_ = false;
}

bool FaultyOutputFile::remove(const char* path) {
    removed.emplace_back(path);
    return file_->remove(path);
}

}  // namespace vx20::test
