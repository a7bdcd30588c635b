# The two commands of the README:
#   make run    installs what is missing, builds everything and opens the demo project
#   make test   installs what is missing, builds everything, runs every test and tries the package
BUILD ?= build
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc)
# ccache keys on paths relative to the folder above the checkout, so any clone of the project
# (CI's fresh one included) hits the objects another clone already built.
export CCACHE_BASEDIR ?= $(abspath $(CURDIR)/..)
export CCACHE_NOHASHDIR ?= 1

.PHONY: deps build run test install deb test-package test-sanitize fuzz bench ci

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/taldrun examples/demo

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	scripts/check-package $(BUILD)

# The program, its manual page and completions under PREFIX (DESTDIR is honoured as well).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in $(BUILD)/package.
deb: build
	cd $(BUILD) && cpack -G DEB

# The package built, unpacked into a temporary root and its program run from there.
test-package: build
	scripts/check-package $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer. clang builds them: at -O0
# it compiles this code about 1.7 times as fast as gcc (a cold sanitizer build on two cores took
# 8.3 minutes instead of 11.5); the plain build keeps the compiler users build with.
test-sanitize: deps
	cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALDRUN_SANITIZE=ON -DTALDRUN_BENCH=OFF \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-sanitize -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# Every libFuzzer target for FUZZ_SECONDS each.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALDRUN_FUZZ=ON
	cmake --build build-fuzz --target fuzzers -j $(JOBS)
	scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bench/bench_*; do echo "== $$b"; $$b; done

ci: test test-sanitize fuzz
