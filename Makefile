# Top-level entry points. Every target first makes sure the Debian packages are there.
JOBS ?= $(shell nproc)
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-browser build run test test-sanitize test-browser bench campaigns clean

all: build

deps:
	@scripts/install-deps.sh

deps-browser:
	@scripts/install-deps.sh browser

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

# The results page in headless Chromium at a phone's and a desktop's width and printed to
# PDF (pictures and PDFs in $(BUILD)/browser). Kept out of make test: it needs a browser.
test-browser: deps-browser build
	bash tests/browser/results_page.sh $(BUILD)

test-sanitize: deps
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON"

# Long runs: every cut point of the large workloads, long randomized model runs.
campaigns: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L campaign

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j $(JOBS) --target benchmarks
	cd build-bench && for b in bench/*_bench; do ./$$b || exit 1; done

clean:
	rm -rf build build-sanitize build-bench
