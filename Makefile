# The two commands of the README: `make run` plays, `make test` passes the tests. Both install what is
# missing first (scripts/install-deps is idempotent and fast when nothing is missing). `make run` builds
# only what a player needs (the game, its resources and the game server), so the window opens without
# waiting for the test suite, and neither installs nor needs GoogleTest or Google Benchmark; `make test`
# builds everything.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DBLIB_WERROR=ON
endif
GAME_TARGETS = blib blib-server assets levels

.PHONY: all deps game-deps configure configure-game game build run test sanitize bench levels-report install package clean

all: build

deps:
	@scripts/install-deps

game-deps:
	@scripts/install-deps --game

# The tests and benchmarks are built when GoogleTest and Google Benchmark are installed; `make test` insists.
configure-game: game-deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -DBLIB_TESTS=ON -DBLIB_BENCH=ON $(CMAKE_FLAGS)

game: configure-game
	cmake --build $(BUILD) -j $(JOBS) --target $(GAME_TARGETS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The game starts its own game server (blib-server beside it) unless the settings name another one.
run: game
	$(BUILD)/blib $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build tree of its own.
sanitize: deps
	cmake -S . -B build-asan -DBLIB_SANITIZE=ON -DBLIB_TESTS=ON -DBLIB_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x $$b ] && $$b; done

# Both bots over every stage, into docs/levels.md's table and docs/levels-curve.svg.
levels-report: build
	$(BUILD)/blib-sim --report docs/levels.md

# `make install PREFIX=DIR` installs the game like a desktop program; `make package` builds the .deb.
PREFIX ?= /usr/local
install: game
	cmake --build $(BUILD) -j $(JOBS) --target desktop-icons
	cmake --install $(BUILD) --prefix $(PREFIX)

package: game
	cmake --build $(BUILD) -j $(JOBS) --target desktop-icons
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-asan
