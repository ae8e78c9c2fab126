# The two commands of the README: `make run` and `make test`. Both set up what they need.
BUILD      ?= build
SAN_BUILD  ?= build-san
WEB_BUILD  ?= build-web
WEB_PORT   ?= 8015
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
ARGS       ?=

.PHONY: all setup configure build game run test test-san fuzz bench clean web web-serve test-web bench-web

all: build

setup:
	@bash tools/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# Only the game and what it needs (its resources and the Pictures folder), not the suite.
game: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory

run: game
	@./$(BUILD)/tessarine $(ARGS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-san: setup
	@CC=clang CXX=clang++ cmake -S . -B $(SAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON \
	  -DTESS_FUZZ=ON -DTESS_BENCH=OFF $(CMAKE_ARGS) > /dev/null
	@cmake --build $(SAN_BUILD) -j $(JOBS) -- --no-print-directory
	@cd $(SAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

# The same program on the web device: the site in $(WEB_BUILD)/site (see tools/web/). The
# native build's host tools paint the resources and pictures first.
web:
	@bash tools/setup.sh web
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target resgen tessarine_resources -- --no-print-directory
	@JOBS=$(JOBS) bash tools/web/build.sh $(BUILD) $(WEB_BUILD)

web-serve: web
	@echo "Tessarine is at http://localhost:$(WEB_PORT)/ (Ctrl+C stops the server)"
	@cd $(WEB_BUILD)/site && python3 -m http.server --bind 127.0.0.1 $(WEB_PORT)

# The page in a real browser (headless Chromium), beside the headless device's screenshots.
test-web: web
	@bash tools/setup.sh test-web
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory
	@node tests/web/run.mjs --site $(WEB_BUILD)/site --native $(BUILD) --out $(WEB_BUILD)/test

# The site's budgets in the test browser, beside the native desktop in the same run.
bench-web: web
	@bash tools/setup.sh test-web
	@cmake --build $(BUILD) -j $(JOBS) --target tessarine -- --no-print-directory
	@node bench/web/budgets.mjs --site $(WEB_BUILD)/site --native $(BUILD)

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(WEB_BUILD)
