# Entry points. Each target installs what is missing (scripts/install-deps),
# configures and builds before it does its own work.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test run clean format format-check strict strict-gcc strict-clang lint \
        sanitize fuzz

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	$(BUILD)/ui/regulation

format: deps
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any tracked C++ file that `make format` would change.
format-check: deps
	clang-format --dry-run -Werror $$(git ls-files '*.cpp' '*.h')

# The warning gate: everything, the benchmarks and (with clang) the fuzz
# target included, built with -Wconversion -Wshadow -Werror on top of the
# usual warnings (REGULATION_STRICT), once by each compiler in a directory of
# its own. Built, not run: the benchmarks need a quiet machine, and the fuzz
# target is run by make fuzz. The clang build's compile database feeds lint.
STRICT_GCC_BUILD ?= build-strict-gcc
STRICT_CLANG_BUILD ?= build-strict-clang
STRICT_OPTIONS = -DCMAKE_BUILD_TYPE=Release -DREGULATION_STRICT=ON -DREGULATION_BENCH=ON \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

strict: strict-gcc strict-clang

strict-gcc: deps
	CC=gcc CXX=g++ cmake -S . -B $(STRICT_GCC_BUILD) $(STRICT_OPTIONS)
	cmake --build $(STRICT_GCC_BUILD) -j $(JOBS)

strict-clang: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(STRICT_CLANG_BUILD) $(STRICT_OPTIONS) \
	    -DREGULATION_FUZZ=ON
	cmake --build $(STRICT_CLANG_BUILD) -j $(JOBS)

# clang-tidy (.clang-tidy) over the project's own sources, not over moc's and
# uic's output; the headers come in through them. Needs the strict clang
# build: its compile database, and the headers moc and uic generate. About
# three minutes on two cores. clang's count of the warnings it found in
# system headers, and suppressed, is dropped from the output.
lint: SHELL := /bin/bash
lint: strict-clang
	set -o pipefail; git ls-files '*.cpp' | \
	    xargs -P $(JOBS) -n 1 clang-tidy-14 --quiet -p $(STRICT_CLANG_BUILD) 2>&1 | \
	    { grep -v '^[0-9]* warnings\? generated\.$$' || true; }

clean:
	rm -rf $(BUILD)

# Sanitized builds, each in a directory of its own and built with clang: the
# sanitizers and the fuzzer runtime come with clang-14 (scripts/install-deps).
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZERS = -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all

# Everything the default configuration builds, the window and its tests
# included; the Qt libraries themselves are not instrumented, so leaks that
# lie wholly inside system libraries are suppressed by tests/lsan.supp.
sanitize: export ASAN_OPTIONS = detect_leaks=1:detect_stack_use_after_return=1
sanitize: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/lsan.supp
sanitize: export UBSAN_OPTIONS = print_stacktrace=1
sanitize: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS="$(SANITIZERS) -fno-omit-frame-pointer -g -O1"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The whole build is instrumented for coverage (fuzzer-no-link), so that the
# fuzzer sees into the core; only the fuzz target links libFuzzer itself. New
# inputs go to a copy of the seeds in the build directory, findings to
# $(FUZZ_BUILD)/findings/; a finding fails the target.
fuzz: deps
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $(SANITIZERS) -fno-omit-frame-pointer" \
	    -DREGULATION_FUZZ=ON -DREGULATION_TESTS=OFF -DREGULATION_UI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target regulator_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/findings
	cp fuzz/corpus/* $(FUZZ_BUILD)/corpus/
	$(FUZZ_BUILD)/fuzz/regulator_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/ \
	    $(FUZZ_BUILD)/corpus

# Benchmarks in a Release build of their own (build-bench): one table of
# results on stdout. Not part of CI: the numbers need a quiet machine.
.PHONY: bench
bench: deps
	JOBS=$(JOBS) bench/run

# The Debian package, from a Release build of its own: $(PACKAGE_BUILD)/*.deb.
PACKAGE_BUILD ?= build-package
.PHONY: package
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DREGULATION_TESTS=OFF
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target package
