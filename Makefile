# The two commands of the README: `make run` and `make test`.
# Each one installs what is missing, configures, builds, and then runs.

BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build, the tests and the benchmarks need.
PACKAGES = cmake g++ clang make pkg-config libsdl2-dev libx11-dev libpng-dev libfreetype-dev zlib1g-dev libgtest-dev libgmock-dev \
           libbenchmark-dev libclang-rt-14-dev xvfb xauth xdotool netpbm

# Fonts and tools the format tests check against: Debian's console fonts, kbd's
# psfgettable, GNU Unifont's .hex, bdf2psf.
PACKAGES += console-setup-linux kbd unifont bdf2psf

.PHONY: all deps build run test bench fuzz screenshots clean

all: build

# Installs only what is missing, and only when it can (root or sudo).
deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO=sudo; else \
	    echo "Missing packages:$$missing (install them with apt-get)"; exit 1; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

$(BUILD)/Makefile: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./pxt_edit $(ARGS)

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPXT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPXT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pxt_bench pxt_edit pxt_library pxr_probe
	$(BENCH_BUILD)/pxt_bench
	@for s in bench/*.sh; do [ -f "$$s" ] && BUILD_DIR=$(BENCH_BUILD) bash "$$s" || true; done

# libFuzzer targets (clang); run one with: build-fuzz/fuzz_<name> fuzz/corpus/<name>
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPXT_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)

# The README's pictures (docs/screenshots/), made through the headless display.
screenshots: build
	bash tools/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) build-fuzz
