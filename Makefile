# The README's commands: `make demo` runs the main job, `make test` runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# A compiler cache, where there is one, spares the sanitizer and package builds
# most of their compiling.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
PREFIX ?= /usr/local

FUZZ_SECONDS ?= 300

.PHONY: all deps test-deps build build-tests test test-sanitize tidy format-check fuzz soak demo bench screenshots install package format clean

all: build

# What the programs need to build and run; with --tests, what the tests need too.
deps:
	@scripts/install-deps

test-deps:
	@scripts/install-deps --tests

CONFIGURE = cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER)

# The tests and benchmarks join a build made without their tools (make demo)
# once the tools are there.
$(BUILD)/build.ninja:
	$(CONFIGURE) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-tests: test-deps
	$(CONFIGURE) -DVARNIX_TESTS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build-tests
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --no-tests=error --output-on-failure -j $(JOBS)

# The same suite under the address and undefined-behaviour sanitizers.
test-sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVARNIX_SANITIZE=ON -DVARNIX_BENCH=OFF"

# clang-tidy with the checks of .clang-tidy over the project's own sources, as
# the test build compiles them; any warning fails (scripts/tidy).
tidy: build-tests
	scripts/tidy $(BUILD) $(JOBS)

# Every C++ file as clang-format (.clang-format) would leave it; changes nothing.
format-check: test-deps
	git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror

# Each fuzz target (fuzz/) for FUZZ_SECONDS, in a clang build of its own.
fuzz: test-deps
	scripts/fuzz $(FUZZ_SECONDS) build-fuzz

# 1,000 jobs from 4 submitters at once against a running test server.
soak: build
	scripts/soak $(BUILD)

demo: build
	scripts/demo

bench: build-tests
	scripts/run-benchmarks $(BUILD)

# The dialog templates and the real windows as PNG files in docs/screenshots.
screenshots: build-tests
	scripts/screenshots $(BUILD) docs/screenshots

# The programs, menu entry, file type, icons, manuals and completion under PREFIX
# (DESTDIR honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package from debian/, built twice in a folder of its own (the two
# must be the same bytes) and checked with lintian (scripts/package).
PACKAGE_BUILD ?= build-package
package: test-deps
	JOBS=$(JOBS) scripts/package $(PACKAGE_BUILD) $(LAUNCHER) $(CMAKE_FLAGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz build-package
