# Thin wrapper around CMake so that a newcomer needs only two commands:
#   make demo    install what is missing, build, run the main job
#   make check   install what is missing, build, run every test
#   make run     build, then start the desktop program (vx20-gui)
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build check demo run clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX20_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

check: build
	@ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j 2

demo: build
	@scripts/demo.sh $(BUILD)

run: build
	@$(BUILD)/bin/vx20-gui

clean:
	rm -rf $(BUILD)

# Measures vx20 against the serial line's own limit; writes bench-results.csv here.
.PHONY: bench
bench: configure
	@cmake --build $(BUILD) --target vx20-bench vx20
	@$(BUILD)/bin/vx20-bench
