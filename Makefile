# The README's commands: `make demo` runs the main job, `make test` runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# A compiler cache, where there is one, spares the sanitizer and package builds
# most of their compiling.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
PREFIX ?= /usr/local

FUZZ_SECONDS ?= 300

.PHONY: all deps build test test-sanitize fuzz soak demo bench screenshots install package format clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(LAUNCHER) $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# The same suite under the address and undefined-behaviour sanitizers.
test-sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVARNIX_SANITIZE=ON -DVARNIX_BENCH=OFF"

# Each fuzz target (fuzz/) for FUZZ_SECONDS, in a clang build of its own.
fuzz: deps
	scripts/fuzz $(FUZZ_SECONDS) build-fuzz

# 1,000 jobs from 4 submitters at once against a running test server.
soak: build
	scripts/soak $(BUILD)

demo: build
	scripts/demo

bench: build
	scripts/run-benchmarks $(BUILD)

# The dialog templates and the real windows as PNG files in docs/screenshots.
screenshots: build
	scripts/screenshots $(BUILD) docs/screenshots

# The programs, menu entry, file type, icons, manuals and completion under PREFIX
# (DESTDIR honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, built with the distribution's hardening in a folder of its
# own and checked with lintian (scripts/package).
PACKAGE_BUILD ?= build-package
package: deps
	JOBS=$(JOBS) scripts/package $(PACKAGE_BUILD) $(LAUNCHER) $(CMAKE_FLAGS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build build-asan build-fuzz build-package
