# Thin wrappers around CMake. `make test` sets up a fresh Debian machine, then builds and runs
# every test in a normal and in a sanitizer build.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
RELEASE := build/release
ASAN := build/asan
TSAN := build/tsan
FUZZ := build/fuzz
FUZZ_SECONDS ?= 20
# Each benchmark as the median of five repetitions; every program ends with its pairs' ratios.
BENCH_FLAGS ?= --benchmark_min_time=0.2 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

.PHONY: all deps configure build test test-release test-asan test-tsan bench fuzz run soak clean

all: build

deps:
	@bash scripts/install-deps

$(RELEASE)/build.ninja: | deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

$(ASAN)/build.ninja: | deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON -DQV_BUILD_BENCH=OFF $(CMAKE_FLAGS)

build: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)

test-release: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS)
	ctest --test-dir $(RELEASE) -j $(JOBS) --output-on-failure --no-tests=error

test-asan: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS)
	ctest --test-dir $(ASAN) -j $(JOBS) --output-on-failure --no-tests=error

$(TSAN)/build.ninja: | deps
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_SANITIZE=thread -DQV_BUILD_BENCH=OFF $(CMAKE_FLAGS)

# Only the suites of code shared between threads (QV_TSAN_TESTS in tests/CMakeLists.txt).
test-tsan: deps $(TSAN)/build.ninja
	cmake --build $(TSAN) -j $(JOBS) --target tsan_tests
	ctest --test-dir $(TSAN) -j $(JOBS) --output-on-failure --no-tests=error

test: test-release test-asan

# libFuzzer harnesses of the file readers, each run FUZZ_SECONDS over the seeds it writes itself
# (clang; not part of `make test`).
$(FUZZ)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON \
	  -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF $(CMAKE_FLAGS)

fuzz: deps $(FUZZ)/build.ninja
	cmake --build $(FUZZ) -j $(JOBS)
	@bash scripts/run-fuzzers $(FUZZ) $(FUZZ_SECONDS)

bench: build
	@set -e; for b in $(RELEASE)/bench/bench_*; do echo "== $$b"; $$b $(BENCH_FLAGS); done

# The sample game: in a window when there is a display, else headless for RUN_FRAMES frames with
# the last one written as a PNG (nobody hears a headless run: its sound goes to no device). The
# best count is kept in the default documents folder, as a player's would be.
RUN := build/run
RUN_FRAMES ?= 300
run: deps $(RELEASE)/build.ninja
	cmake --build $(RELEASE) -j $(JOBS) --target quorvel sample_game
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  $(RELEASE)/quorvel --bundle $(RELEASE)/samples; \
	else \
	  mkdir -p $(RUN) && \
	  ALSOFT_DRIVERS=$${ALSOFT_DRIVERS:-null} SDL_AUDIODRIVER=$${SDL_AUDIODRIVER:-dummy} \
	    $(RELEASE)/quorvel --headless --bundle $(RELEASE)/samples --frames $(RUN_FRAMES) \
	    --screenshot $(RUN)/last-frame.png > $(RUN)/log.txt && \
	  echo "No display: the sample game ran $(RUN_FRAMES) frames headless; its last frame is $(RUN)/last-frame.png (log: $(RUN)/log.txt)"; \
	fi

# The sample game soaked in the sanitizer build: SOAK_FRAMES frames of scripted touches, checked for
# GL errors each frame; the curve (frame, resident KiB, live objects, collector references), the
# touches and the log go to build/soak/, a summary to the terminal.
SOAK := build/soak
SOAK_FRAMES ?= 20000
soak: deps $(ASAN)/build.ninja
	cmake --build $(ASAN) -j $(JOBS) --target RunGameSoak_test quorvel sample_game
	@mkdir -p $(SOAK)
	QV_SOAK_FRAMES=$(SOAK_FRAMES) QV_SOAK_DIR=$(abspath $(SOAK)) $(ASAN)/tests/RunGameSoak_test

clean:
	rm -rf build
