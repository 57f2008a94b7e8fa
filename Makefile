# Top-level entry points. Every target first makes sure the Debian packages are there.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps build run test test-sanitize bench campaigns fuzz fuzz-deps clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The interactive program runs in ./club, the folder that holds the club's files.
run: build
	@mkdir -p club
	cd club && ../$(BUILD)/archery

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE campaign

test-sanitize: deps
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON"

# Long runs: every cut point of the large workloads, long randomized model runs.
campaigns: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L campaign

# Every fuzz harness under libFuzzer (clang, AddressSanitizer and UndefinedBehaviorSanitizer)
# for FUZZ_SECONDS each, FUZZ_JOBS at a time; fuzz/CMakeLists.txt lists the harnesses.
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 2
fuzz-deps:
	@scripts/install-deps.sh --fuzz

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DCMAKE_BUILD_TYPE= \
	  -DCMAKE_C_FLAGS="-O1 -g" -DCMAKE_CXX_FLAGS="-O1 -g"
	cmake --build build-fuzz -j $(JOBS) --target fuzzers
	scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target benchmarks
	cd build-bench && for b in bench/*_bench; do ./$$b || exit 1; done

clean:
	rm -rf build build-sanitize build-bench build-fuzz
