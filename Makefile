# The two commands of the README: `make run` and `make test`. Each sets up what it needs
# (tools/setup.sh SET): `make run` what building and playing need, `make test` the test and
# benchmark tools as well. `make deb` makes the Debian package from a packager's build.
#
# Each build folder is configured from a preset of CMakePresets.json, the configurations an
# IDE offers too: dev for BUILD, san for SAN_BUILD, packager for DEB_BUILD, web (through
# tools/web/build.sh) for WEB_BUILD; CI's Release build is BUILD=build-rel BUILD_TYPE=Release,
# the release preset's. The folder, BUILD_TYPE and CMAKE_ARGS given here win over the preset.
BUILD      ?= build
SAN_BUILD  ?= build-san
DEB_BUILD  ?= build-deb
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8015
WEB_ENGINES ?= chromium,firefox,webkit
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
ARGS       ?=

CONFIGURE   = cmake --preset dev -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) > /dev/null
SAN_CONFIGURE = cmake --preset san -B $(SAN_BUILD) $(CMAKE_ARGS) > /dev/null
SAN_OPTIONS = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all setup build game run test test-san sweep deb dist fuzz bench clean web web-serve test-web bench-web

all: build

# `make setup SETS="game web"` sets up named sets.
SETS ?= test
setup:
	@bash tools/setup.sh $(SETS)

build:
	@bash tools/setup.sh test
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# Only the game and what it needs (its resources and the Pictures folder), not the suite.
game:
	@bash tools/setup.sh game
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory

run: game
	@./$(BUILD)/tessarine $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# The packager's build of the README (a Release build of the game alone, for /usr with
# Debian's games folder, with Debian's build flags and all of its hardening) and its .deb, in
# $(DEB_BUILD)/. The folder is configured afresh each time, so that it has today's flags.
DEB_BUILDFLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh
deb:
	@bash tools/setup.sh deb
	@eval "$$($(DEB_BUILDFLAGS))" && cmake --fresh --preset packager -B $(DEB_BUILD) $(CMAKE_ARGS) > /dev/null
	@cmake --build $(DEB_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(DEB_BUILD) && cpack -G DEB

# The release tarball, tessarine-VERSION.tar.gz, of the files git tracks (tools/dist.sh).
dist:
	@bash tools/dist.sh

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-san:
	@bash tools/setup.sh test
	@$(SAN_CONFIGURE)
	@cmake --build $(SAN_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(SAN_BUILD) && $(SAN_OPTIONS) ctest --output-on-failure -j $(JOBS)

# Every allocation of a whole headless run failed in turn, under the same sanitizers (the
# suite takes every k-th; see tests/platform/allocation_sweep.h).
sweep:
	@bash tools/setup.sh test
	@$(SAN_CONFIGURE)
	@cmake --build $(SAN_BUILD) -j $(JOBS) --target allocation_sweep -- --no-print-directory
	@$(SAN_OPTIONS) $(SAN_BUILD)/tests/allocation_sweep --jobs $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The same program on the web device: the site in $(WEB_BUILD)/site (see tools/web/). The
# native build's host tools paint the resources and pictures first.
web:
	@bash tools/setup.sh web
	@$(CONFIGURE)
	@cmake --build $(BUILD) -j $(JOBS) --target resgen tessarine_resources -- --no-print-directory
	@JOBS=$(JOBS) bash tools/web/build.sh $(BUILD) $(WEB_BUILD)

web-serve: web
	@echo "Tessarine is at http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The page in three browser engines (tests/web/run.mjs; WEB_ENGINES picks some), beside the
# headless device's screenshots.
test-web: web
	@bash tools/setup.sh test-web
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory
	@node tests/web/run.mjs --site $(WEB_BUILD)/site --native $(BUILD) --out $(WEB_BUILD)/test --engines $(WEB_ENGINES)

# The site's budgets in the test browser, side by side in one run with the baseline (the
# site as revision WEB_BASELINE built it, before its pictures were fetched lazily), the
# native desktop and SGT Fifteen's web page (bench/web/yardsticks.sh builds them).
WEB_BASELINE ?= 8c13336
bench-web: web
	@bash tools/setup.sh test-web
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory
	@JOBS=$(JOBS) bash bench/web/yardsticks.sh $(WEB_BUILD) $(WEB_BASELINE)
	@node bench/web/budgets.mjs --site $(WEB_BUILD)/site --native $(BUILD) --baseline $(WEB_BUILD)/bench/baseline/web/site \
	  --fifteen $(WEB_BUILD)/bench/fifteen/site --named $(WEB_BUILD)/bench/named $(if $(RUNS),--runs $(RUNS))

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(DEB_BUILD) $(WEB_BUILD)
