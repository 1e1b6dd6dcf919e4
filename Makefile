# make run   : set up, build everything, install the menu entries (for this user) and start the board
#              editor, or the program PROGRAM names (circuiteditor, packager, symbolutility,
#              photoplotter)
# make test  : set up, build, and run every test (plain, then under the sanitizers, leak
#              detection on, with brief fuzzing and a German locale, whose decimal comma no
#              number in a file or field may follow)
# make desktop : install the menu entries of the five programs, their icons and file types for this user
# make fuzz  : a longer run of every fuzz target (FUZZ_SECONDS each, default 300)
#
# The test programs run their cases in an order shuffled by TEST_SEED (printed by the run
# and by each shard), the same order every time: `make test TEST_SEED=7` tries another,
# `make test TEST_SEED=` the order the cases are written in.

JOBS        ?= $(shell nproc)
BUILD       ?= build
SAN_BUILD   ?= build-san
FUZZ_SECONDS ?= 300
TEST_SEED   ?= 1
PROGRAM     ?= boardeditor
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Cache hits across checkouts of the tree in other folders.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
# Precompiled headers (the sanitizer build's test programs) are cached too.
export CCACHE_SLOPPINESS ?= pch_defines,time_macros

.PHONY: all setup build build-san run desktop test test-plain test-san fuzz bench clean

all: build

setup:
	@$(PHASE) set-up scripts/setup.sh

# Build time (docs/testing.md): line tables and variables only (-g1; -gline-tables-only
# under the sanitizers, whose reports need no more), test programs compiled as unity
# groups with light optimisation of their own code, benchmarks built only by `make bench`.
PHASE := scripts/phase.sh

$(BUILD)/build.ninja:
	$(PHASE) configure cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
	  -DQUORL_UNITY=ON -DQUORL_TEST_CODE_FLAGS=-Og -DQUORL_TEST_SEED=$(TEST_SEED)

$(SAN_BUILD)/build.ninja:
	$(PHASE) configure-san cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORL_SANITIZE=ON -DQUORL_FUZZ=ON -DQUORL_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O1 -gline-tables-only" \
	  -DQUORL_UNITY=ON -DQUORL_TEST_CODE_FLAGS=-O0 -DQUORL_TEST_PCH=ON -DQUORL_LIB_PCH=ON \
	  -DQUORL_TEST_SEED=$(TEST_SEED)

build: setup $(BUILD)/build.ninja
	$(PHASE) build cmake --build $(BUILD) -j $(JOBS)

build-san: setup $(SAN_BUILD)/build.ninja
	$(PHASE) build-san cmake --build $(SAN_BUILD) -j $(JOBS)

run: build
	@scripts/setup.sh --desktop $(BUILD)
	@scripts/run.sh $(BUILD) --program $(PROGRAM)

desktop: build
	@scripts/setup.sh --desktop $(BUILD)

test: test-plain test-san

# Each test program runs whole, in shards (label "whole"); the per-case entries
# (label "case") are there for `ctest -R` and are left out here.
# A build folder configured with another seed is configured again (the test
# entries alone change; nothing is compiled).
SEED_OF = sed -n 's/^QUORL_TEST_SEED:STRING=//p' $(1)/CMakeCache.txt
define USE_TEST_SEED
	@if [ "$$($(call SEED_OF,$(1)))" != "$(TEST_SEED)" ]; then \
	  cmake -DQUORL_TEST_SEED=$(TEST_SEED) $(1) >/dev/null || exit 1; fi
	@echo "test order in $(1): $(if $(TEST_SEED),shuffled by TEST_SEED=$(TEST_SEED),as written (TEST_SEED empty))"
endef

test-plain: build
	$(call USE_TEST_SEED,$(BUILD))
	cd $(BUILD) && ../$(PHASE) test-plain ctest --output-on-failure -LE case -j $(JOBS)

test-san: build-san
	$(call USE_TEST_SEED,$(SAN_BUILD))
	cd $(SAN_BUILD) && LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ../$(PHASE) test-san ctest --output-on-failure -LE case -j $(JOBS)

fuzz: build-san
	@scripts/fuzz-all.sh $(SAN_BUILD) $(FUZZ_SECONDS)

bench: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
