# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
TEST_DIR ?= build-test
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 15
PREFIX ?= /usr/local
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: setup configure build run install test fuzz bench clean

setup:
	@bash scripts/setup

configure: setup
	@cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Player, plug-ins, tests and benchmarks; runs nothing.
build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/quelmor $(ARGS)

# The optimised build under PREFIX (DESTDIR stages it elsewhere).
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The whole test suite twice: under AddressSanitizer and UndefinedBehaviorSanitizer,
# then on the optimised build that `make run` starts (the plain allocator and the
# optimiser show faults the sanitizer build hides); then every fuzz target for a
# bounded time.
test: setup
	@cmake -S . -B $(TEST_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DQUELMOR_SANITIZE=ON -DQUELMOR_BENCHMARKS=OFF >/dev/null
	@cmake --build $(TEST_DIR) -j$(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j$(JOBS)
	@$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)
	bash scripts/fuzz $(FUZZ_SECONDS)

fuzz: setup
	bash scripts/fuzz $(FUZZ_SECONDS)

bench: build
	bash scripts/bench $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(TEST_DIR) build-fuzz
