# Thin wrapper around CMake so that a newcomer needs only two commands:
#   make demo    install what is missing, build, run the main job
#   make check   install what is missing, build, run every test: plainly, under the
#                address and undefined-behaviour sanitizers, a short round of fuzzing, the
#                Windows build under wine (check-windows), and vx20 on the kernel's own
#                serial drivers in a small Linux guest under QEMU (check-real-serial)
# and some more:
#   make run     build, then start the desktop program (vx20-gui)
#   make fuzz    every fuzz target for FUZZ_SECONDS (default 300) each
#   make bench   measure vx20 against the serial line's own limit
#   make bench-memory  a thousand small transfers in one process: memory stays flat
#   make soak    SOAK_COUNT (default 500) seeded transfers with faults against the emulator
#   make windows cross-build vx20.exe with mingw-w64, run the portable tests under wine,
#                then vx20.exe end to end over a COM port played by the Linux vx20-box
#   make package build the Debian package (build/vx20_VERSION-1_ARCH.deb)
#   make install install into CMAKE_INSTALL_PREFIX (default /usr/local)
BUILD ?= build
ASAN_BUILD ?= $(BUILD)-asan
FUZZ_BUILD ?= $(BUILD)-fuzz
WINDOWS_BUILD ?= $(BUILD)-win
CMAKE_FLAGS ?=
# The sanitizer build leaves the Qt GUI out: Qt's own allocations would drown the reports.
ASAN_CMAKE_FLAGS ?= -DVX20_BUILD_GUI=OFF
FUZZ_SECONDS ?= 300
FUZZ_SHORT_SECONDS ?= 10
SOAK_COUNT ?= 500
# The whole of check-real-serial, kernel fetch included; each step has a bound of its own.
REAL_SERIAL_SECONDS ?= 1200
# SOAK_SEED=N plays a campaign again; empty: a new seed (printed)
SOAK_SEED ?=
# The sanitizers stop at the first report, with its stack; leaks count as failures.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all deps deps-build configure build check check-plain check-asan check-fuzz-short fuzz \
        fuzz-build demo run bench bench-memory soak windows check-windows check-real-serial \
        clean package install

all: build

# deps-build: what the Linux build and the demo need; deps: everything the checks need too.
deps-build:
	@scripts/install-deps.sh demo

deps:
	@scripts/install-deps.sh all

configure: deps-build
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX20_WERROR=ON $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD)

check: deps check-plain check-asan check-fuzz-short check-windows check-real-serial

check-plain: deps build
	@ctest --test-dir $(BUILD) --output-on-failure --timeout 300 -j 2

check-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVX20_WERROR=ON \
		-DVX20_SANITIZE=ON $(ASAN_CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD)
	@$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure --timeout 600 -j 2

fuzz-build: deps
	@cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_CXX_COMPILER=clang++ -DVX20_WERROR=OFF -DVX20_FUZZ=ON -DVX20_BUILD_GUI=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) --target fuzz-targets

check-fuzz-short: fuzz-build
	@$(SANITIZER_ENV) scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS)

fuzz: fuzz-build
	@$(SANITIZER_ENV) scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

demo: build
	@scripts/demo.sh $(BUILD)

run: build
	@$(BUILD)/bin/vx20-gui

# The Windows build: its own sysroot and wine prefix live inside $(WINDOWS_BUILD). The end
# to end run needs the Linux box emulator of $(BUILD).
windows: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX20_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target vx20 vx20-box
	@scripts/windows-check.sh $(WINDOWS_BUILD) $(BUILD)/bin

check-windows: windows

# vx20 and vx20-box on the kernel's 8250 UART and USB CDC-ACM drivers, in a Linux guest
# under QEMU whose kernel is fetched into $(BUILD)/real-serial (never installed). Leaves
# no process running, however it ends.
check-real-serial: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVX20_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) --target vx20 vx20-box
	@timeout --kill-after=60 $(REAL_SERIAL_SECONDS) tests/real-serial/check.sh $(BUILD)

package: deps build
	@cmake --build $(BUILD) --target package

install: build
	@cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WINDOWS_BUILD)

# Measures vx20 against the serial line's own limit; writes bench-results.csv here.
bench: configure
	@cmake --build $(BUILD) --target vx20-bench vx20
	@$(BUILD)/bin/vx20-bench

# A thousand small transfers in one process: resident memory flat, no allocation in any.
bench-memory: configure
	@cmake --build $(BUILD) --target vx20-bench vx20
	@$(BUILD)/bin/vx20-bench soak-memory

# A seeded fault campaign: vx20 against the box emulator, checked after every transfer.
# With the sanitizer build present its vx20 is the program under test, so that any report
# counts as a violation.
soak: configure
	@cmake --build $(BUILD) --target vx20-soak vx20
	@if [ -x $(ASAN_BUILD)/bin/vx20 ]; then cmake --build $(ASAN_BUILD) --target vx20 >/dev/null; fi
	@$(SANITIZER_ENV) $(BUILD)/bin/vx20-soak --count $(SOAK_COUNT) \
		$(if $(SOAK_SEED),--seed $(SOAK_SEED)) \
		$$( [ -x $(ASAN_BUILD)/bin/vx20 ] && echo --vx20 $(ASAN_BUILD)/bin/vx20 )
