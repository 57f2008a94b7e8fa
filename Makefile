# Top-level entry points. Each target but install first makes sure the Debian packages
# it needs are there: `make run` what building and running need, `make test` the test
# packages too, `make bench` the benchmark packages. `make install` builds what is not
# built yet and copies, and installs nothing of the system's.
#
# The compiler and linker flags of the environment are honoured (CXXFLAGS, CPPFLAGS and
# LDFLAGS, as a distribution's hardening sets them), when a build folder is first made.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
PREFIX ?= /usr/local
PROGRAMS = archery archery-tool
# make install strips the programs of their debugging information; STRIP= keeps it.
STRIP ?= strip

.PHONY: all deps deps-test deps-bench deps-browser deps-spreadsheet deps-fuzz build programs run test test-sanitize test-browser test-spreadsheet test-load bench bench-large campaigns fuzz install clean

all: build

deps:
	@scripts/install-deps.sh

deps-test:
	@scripts/install-deps.sh test

deps-bench:
	@scripts/install-deps.sh bench

deps-browser:
	@scripts/install-deps.sh browser

deps-spreadsheet:
	@scripts/install-deps.sh spreadsheet

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# Everything the configured build has: the programs, the demos and, with GoogleTest, the tests.
build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The two programs alone.
programs: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# The interactive program runs in ./club, the folder that holds the club's files.
run: programs
	@mkdir -p club
	cd club && ../$(BUILD)/archery

# The developers' and CI's build: warnings are errors here.
test: deps-test
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DARCHERY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE campaign

# The results page and the season's standings in headless Chromium at a phone's and a
# desktop's width and printed to PDF, and archery-tool serve's live page and scoreboard
# taking in a new participant (pictures and PDFs in $(BUILD)/browser). Kept out of make
# test: it needs a browser.
test-browser: deps-browser build
	bash tests/browser/results_page.sh $(BUILD)
	bash tests/browser/season_page.sh $(BUILD)
	python3 tests/browser/live_results.py $(BUILD)

# archery-tool serve under load on the loopback address: 200 clients polling for 60 s on
# 3,000 participants while a station adds some; prints latency, CPU and memory.
test-load: deps-test
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DARCHERY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	ARCHERY_BUILD_DIR=$(abspath $(BUILD)) $(BUILD)/tool/archery_toollib_tests --gtest_filter='CampaignServeLoad.*'

# A secretary's sheet through LibreOffice (headless) both ways: CSV in UTF-8, Windows-1252
# with semicolons and tab imported, the export through a sheet and back; the same
# participants every time. Kept out of make test: it needs a spreadsheet program.
test-spreadsheet: deps-spreadsheet programs
	bash tests/spreadsheet/round_trip.sh $(BUILD)

test-sanitize: deps-test
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON"

# Long runs: every cut point of the large workloads, long randomized model runs.
campaigns: deps-test
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DARCHERY_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L campaign

# Every fuzz harness under libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# for FUZZ_SECONDS each, FUZZ_JOBS at a time; fuzz/CMakeLists.txt lists the harnesses.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
deps-fuzz:
	@scripts/install-deps.sh fuzz

fuzz: deps-fuzz
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DARCHERY_WERROR=ON \
	  -DCMAKE_BUILD_TYPE= -DCMAKE_C_FLAGS="-O1 -g" -DCMAKE_CXX_FLAGS="-O1 -g"
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: deps-bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target benchmarks
	cd build-bench && for b in bench/*_bench; do ./$$b || exit 1; done

# The million-row lines of the benchmarks (minutes of setting up each).
bench-large: deps-bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target benchmarks
	cd build-bench && for b in bench/*_bench; do ARCHERY_BENCH_LARGE=1 ./$$b --benchmark_filter=1000000 || exit 1; done

# The programs and their manual pages under PREFIX (default /usr/local); DESTDIR puts
# the tree under a staging folder for packagers: make install DESTDIR=/tmp/stage PREFIX=/usr
# Builds first what is not built (configuring a new build folder), never installing a
# package: a missing one fails the build with CMake's words, and `make programs` (as
# root) installs what building needs.
install:
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) || \
	  { echo "make install: configuring failed; 'make programs' installs what building needs" >&2; exit 1; }
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" $(if $(STRIP),--strip)

clean:
	rm -rf build build-sanitize build-bench build-fuzz
