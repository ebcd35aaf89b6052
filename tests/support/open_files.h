#pragma once
// How many files (descriptors, handles) this process holds open: a transfer must close
// what it opened. One implementation per platform folder under support/.

namespace vx20::test {

long openFileCount();

}  // namespace vx20::test
