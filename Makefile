# The two commands of the README: `make run` plays, `make test` passes the tests. Both install what is
# missing first (scripts/install-deps is idempotent and fast when nothing is missing).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
CMAKE_FLAGS += -DBLIB_WERROR=ON
endif

.PHONY: all deps build run test sanitize bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/blib --resources $(BUILD)/Resources $(ARGS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build tree of its own.
sanitize: deps
	cmake -S . -B build-asan -DBLIB_SANITIZE=ON -DBLIB_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x $$b ] && $$b; done

clean:
	rm -rf $(BUILD) build-asan
