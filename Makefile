# The two commands of the README: `make run` and `make test`.
# Each one installs what is missing, configures, builds, and then runs.

# The source tree is where this Makefile is, so `make -f PATH/Makefile` works from any folder.
ROOT       := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
BUILD      ?= $(ROOT)/build
TEST_BUILD ?= $(ROOT)/build-test
BENCH_BUILD ?= $(ROOT)/build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local

# Debian packages the build, the tests and the benchmarks need.
PACKAGES = cmake g++ clang make pkg-config libsdl2-dev libx11-dev libpng-dev libfreetype-dev zlib1g-dev libgtest-dev libgmock-dev \
           libbenchmark-dev libclang-rt-14-dev xvfb xauth xdotool netpbm fonttools fontconfig console-setup-linux \
           desktop-file-utils appstream man-db groff-base xfonts-utils xfonts-terminus fonts-dejavu-core pcf2bdf bdf2psf python3

# Tools and fonts the format tests check against: kbd's
# psfgettable, GNU Unifont's .hex; time(1) for the benchmarks.
PACKAGES += kbd unifont time
# X11's Adobe fonts (courB10, timBI24: negative bearings) and FontForge, for the whole-font BDF and PCF tests.
PACKAGES += xfonts-75dpi fontforge-nox

.PHONY: all deps build program run install test bench fuzz screenshots clean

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
	cmake -S $(ROOT) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# Only what `make run` runs: the editor and its resource library.
program: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target pxt_edit pxt_library

# The editor runs in the folder make runs in, so the names in ARGS are taken
# from there; it finds the library beside itself.
run: program
	$(abspath $(BUILD))/pxt_edit $(ARGS)

# Builds what is installed when needed, then installs under PREFIX (DESTDIR stages it).
install: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target pxt_edit pxr pxt pxt_library pxt_icons
	cmake --install $(BUILD) --prefix $(PREFIX)

test: deps
	cmake -S $(ROOT) -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPXT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S $(ROOT) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPXT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pxt_bench font_convert pxt_edit pxt_library pxt pxr_probe window_probe bare_window
	$(BENCH_BUILD)/pxt_bench
	@for s in $(ROOT)/bench/*.sh; do [ -f "$$s" ] && BUILD_DIR=$(BENCH_BUILD) bash "$$s" || true; done

# libFuzzer targets (clang); run one with: build-fuzz/fuzz_<name> fuzz/corpus/<name>
fuzz: deps
	CC=clang CXX=clang++ cmake -S $(ROOT) -B $(ROOT)/build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPXT_FUZZ=ON
	cmake --build $(ROOT)/build-fuzz -j $(JOBS)

# The README's pictures (docs/screenshots/), made through the headless display.
screenshots: build
	bash $(ROOT)/tools/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(ROOT)/build-fuzz
