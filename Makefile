# The two commands of the README: `make run` and `make test`.
# Each one installs what is missing, configures, builds, and then runs.

# The source tree is where this Makefile is, so `make -f PATH/Makefile` works from any folder.
ROOT       := $(patsubst %/,%,$(dir $(abspath $(lastword $(MAKEFILE_LIST)))))
BUILD      ?= $(ROOT)/build
TEST_BUILD ?= $(ROOT)/build-test
BENCH_BUILD ?= $(ROOT)/build-bench
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local

BUILD_TYPE ?= Release

# Debian packages that building and installing the programs need.
BUILD_PACKAGES = cmake g++ make pkg-config libsdl2-dev libpng-dev libfreetype-dev zlib1g-dev

# What the tests, the benchmarks and the fuzzers need besides: the test
# framework, the window tests' X tools, the validators of the installed tree,
# and the independent programs and real fonts the format tests check against
# (kbd's psfgettable, GNU Unifont's .hex and its hex2bdf, X11's 75 dpi fonts,
# FontForge: the full package, which unifont-bin needs, in place of fontforge-nox);
# time(1) for the benchmarks.
TEST_PACKAGES = clang libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-14-dev libx11-dev \
           xvfb xauth xdotool x11-utils x11-xserver-utils netpbm fonttools fontconfig console-setup-linux \
           desktop-file-utils appstream appstream-util binutils file man-db groff-base \
           xfonts-utils xfonts-terminus fonts-dejavu-core pcf2bdf otf2bdf bdf2psf python3 kbd unifont unifont-bin time \
           xfonts-75dpi fontforge

# The web page (make web, make web-serve; its test runs in make test): Emscripten
# builds the editor for the browser, against zlib, libpng and FreeType built
# from Debian's own source packages (dpkg-dev unpacks them); Node.js and
# Chromium run the browser test.
WEB_PACKAGES = emscripten dpkg-dev nodejs chromium
WEB_BUILD ?= $(ROOT)/build-web
WEB_PORT  ?= 8640

PACKAGES = $(BUILD_PACKAGES) $(TEST_PACKAGES) $(WEB_PACKAGES)

.PHONY: all deps build-deps build program run install uninstall test bench fuzz fuzz-run fuzz-merge screenshots clean \
        web web-deps web-serve web-test

all: build

# Prerequisites in the order written: the packages before the configure that needs
# them (each step parallelises inside itself, through JOBS).
.NOTPARALLEL:

# Installs only what is missing, and only when it can (root or sudo).
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; elif command -v sudo >/dev/null; then SUDO=sudo; else \
	    echo "Missing packages:$$missing (install them with apt-get)"; exit 1; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

# Everything: building, the tests, the benchmarks and the fuzzers.
deps:
	$(call install_missing,$(PACKAGES))

# Only what building needs.
build-deps:
	$(call install_missing,$(BUILD_PACKAGES))

# What the web page's build and its test need besides.
web-deps:
	$(call install_missing,$(WEB_PACKAGES))

# The build of the programs: no tests, so it needs only the build dependencies.
$(BUILD)/Makefile:
	cmake -S $(ROOT) -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DBUILD_TESTING=OFF

build: build-deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS)

# Only what `make run` runs: the editor and its resource library.
program: build-deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target pxt_edit pxt_library

# The editor runs in the folder make runs in, so the names in ARGS are taken
# from there; it finds the library beside itself.
run: program
	$(abspath $(BUILD))/pxt_edit $(ARGS)

# Builds what is installed when needed, then installs it stripped under PREFIX
# (DESTDIR stages it). It installs no packages: with the build dependencies
# present, PREFIX=~/.local needs no root.
install: $(BUILD)/Makefile
	cmake --build $(BUILD) -j $(JOBS) --target pxt_edit pxr pxt pxt_library pxt_icons
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes what the last install from $(BUILD) put in place, as its manifest lists
# it, and the folders that install made once they are empty.
uninstall:
	bash $(ROOT)/tools/uninstall.sh $(BUILD)

test: deps
	cmake -S $(ROOT) -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPXT_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S $(ROOT) -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPXT_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target pxt_bench pxt_edit pxt_library pxt pxr_probe window_probe bare_window
	$(BENCH_BUILD)/pxt_bench
	@for s in $(ROOT)/bench/*.sh; do [ -f "$$s" ] && BUILD_DIR=$(BENCH_BUILD) bash "$$s" || true; done

# The page, a static folder any web server serves: $(WEB_BUILD)/index.html.
web: web-deps program
	JOBS=$(JOBS) bash $(ROOT)/web/build.sh $(WEB_BUILD) $(abspath $(BUILD))/PXT_EDIT.PXR

web-serve: web
	@echo "PXT_EDIT on http://127.0.0.1:$(WEB_PORT)/ (Ctrl+C ends)"
	cd $(WEB_BUILD) && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The browser test alone, against the release programs.
web-test: web-deps program
	cmake --build $(BUILD) -j $(JOBS) --target pxt
	bash $(ROOT)/tests/web/run.sh $(abspath $(BUILD))

# libFuzzer targets (clang) in $(FUZZ_BUILD). `make fuzz-run FUZZER=NAME` runs
# fuzz_NAME on the committed corpus fuzz/corpus/NAME, which it only reads: new
# inputs go to $(FUZZ_BUILD)/corpus/NAME and crashes to $(FUZZ_BUILD)/artifacts/
# (FUZZ_ARGS adds libFuzzer options, such as -max_total_time=60).
# `make fuzz-merge FUZZER=NAME` is the deliberate step that takes the new inputs
# that add coverage into the committed corpus.
FUZZ_BUILD ?= $(ROOT)/build-fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S $(ROOT) -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPXT_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz-run: fuzz
	@[ -n "$(FUZZER)" ] && [ -f $(ROOT)/fuzz/fuzz_$(FUZZER).cpp ] || { echo "make fuzz-run FUZZER=NAME, NAME one of: $$(cd $(ROOT)/fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/[.]cpp$$//' | tr '\n' ' ')"; exit 2; }
	mkdir -p $(FUZZ_BUILD)/corpus/$(FUZZER) $(FUZZ_BUILD)/artifacts
	$(FUZZ_BUILD)/fuzz_$(FUZZER) -artifact_prefix=$(FUZZ_BUILD)/artifacts/ $(FUZZ_ARGS) $(FUZZ_BUILD)/corpus/$(FUZZER) $(ROOT)/fuzz/corpus/$(FUZZER)

fuzz-merge: fuzz
	@[ -n "$(FUZZER)" ] && [ -f $(ROOT)/fuzz/fuzz_$(FUZZER).cpp ] || { echo "make fuzz-merge FUZZER=NAME"; exit 2; }
	$(FUZZ_BUILD)/fuzz_$(FUZZER) -merge=1 $(ROOT)/fuzz/corpus/$(FUZZER) $(FUZZ_BUILD)/corpus/$(FUZZER)

# The README's pictures (docs/screenshots/), made through the headless display.
screenshots: build
	bash $(ROOT)/tools/screenshots.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
