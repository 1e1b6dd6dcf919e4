# make run   : set up, build everything, install the menu entries (for this user) and start the board editor
# make test  : set up, build, and run every test (plain, then under the sanitizers, leak
#              detection on, with brief fuzzing and a German locale, whose decimal comma no
#              number in a file or field may follow)
# make desktop : install the menu entries of the board editor and the photoplotter for this user
# make fuzz  : a longer run of every fuzz target (FUZZ_SECONDS each, default 300)

JOBS        ?= $(shell nproc)
BUILD       ?= build
SAN_BUILD   ?= build-san
FUZZ_SECONDS ?= 300
export CCACHE_DIR ?= $(HOME)/.cache/ccache
# Cache hits across checkouts of the tree in other folders.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1

.PHONY: all setup build build-san run desktop test test-plain test-san fuzz bench clean

all: build

setup:
	@scripts/setup.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(SAN_BUILD)/build.ninja:
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUORL_SANITIZE=ON -DQUORL_FUZZ=ON -DQUORL_BENCH=OFF -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g"

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-san: setup $(SAN_BUILD)/build.ninja
	cmake --build $(SAN_BUILD) -j $(JOBS)

run: build
	@scripts/setup.sh --desktop $(BUILD)
	@scripts/run.sh $(BUILD)

desktop: build
	@scripts/setup.sh --desktop $(BUILD)

test: test-plain test-san

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-san: build-san
	cd $(SAN_BUILD) && LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8 \
	  UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

fuzz: build-san
	@scripts/fuzz-all.sh $(SAN_BUILD) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD) $(SAN_BUILD)
