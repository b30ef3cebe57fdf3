# Entry points. Each target installs the groups of packages it needs that are
# missing (scripts/setup/install-deps), configures and builds before it does its own
# work.
BUILD ?= build
JOBS ?= $(shell nproc)
DEPS = @scripts/setup/install-deps
# cmake --build runs make again below this one; without this every level
# would announce each directory it enters and leaves.
MAKEFLAGS += --no-print-directory

.PHONY: all deps build test run clean format format-check strict strict-gcc strict-clang lint \
        sanitize fuzz bench package autopkgtest root-check package-chroot reproducible release-check \
        windows-test windows-app windows-lint windows-reproducible windows-gui-test windows-bench mutate \
        mutate-windows release monkey monkey-wine monkey-short monkey-plot

all: build

# make deps GROUPS="test clang": what the targets would install, and no more.
GROUPS ?= test
deps:
	$(DEPS) $(GROUPS)

$(BUILD)/CMakeCache.txt:
	$(DEPS) test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	$(DEPS) test
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: build
	$(BUILD)/ui/regulation

format:
	$(DEPS) lint
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails on any tracked C++ file that `make format` would change.
format-check:
	$(DEPS) lint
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

strict-gcc:
	$(DEPS) test bench
	CC=gcc CXX=g++ cmake -S . -B $(STRICT_GCC_BUILD) $(STRICT_OPTIONS)
	cmake --build $(STRICT_GCC_BUILD) -j $(JOBS)

strict-clang:
	$(DEPS) test bench clang
	CC=clang CXX=clang++ cmake -S . -B $(STRICT_CLANG_BUILD) $(STRICT_OPTIONS) \
	    -DREGULATION_FUZZ=ON
	cmake --build $(STRICT_CLANG_BUILD) -j $(JOBS)

# clang-tidy (.clang-tidy) over the project's own sources, not over moc's and
# uic's output; the headers come in through them. Needs the strict clang
# build: its compile database, and the headers moc and uic generate. Only the
# sources that build compiles: those for Windows alone, which have no flags
# here, are make windows-lint's, which needs the Windows build (CI runs it
# after make windows-app). About three minutes on two cores. clang's
# count of the warnings it found in system headers, and suppressed, is
# dropped from the output.
lint: SHELL := /bin/bash
lint: strict-clang
	$(DEPS) lint
	set -o pipefail; git ls-files '*.cpp' | \
	    while read -r source; do \
	        ! grep -qF "\"file\": \"$(CURDIR)/$$source\"" $(STRICT_CLANG_BUILD)/compile_commands.json || \
	            echo "$$source"; \
	    done | \
	    xargs -P $(JOBS) -n 1 clang-tidy --quiet -p $(STRICT_CLANG_BUILD) 2>&1 | \
	    { grep -v '^[0-9]* warnings\? generated\.$$' || true; }

# Every build directory the targets here create.
# make root-check's root is root's, and goes as it came, through
# scripts/roots/debian-root.
clean:
	rm -rf $(BUILD) $(STRICT_GCC_BUILD) $(STRICT_CLANG_BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD) \
	    $(BENCH_BUILD) $(BENCH_BUILD)-portable $(PACKAGE_BUILD) $(WINDOWS_BUILD) \
	    $(MUTATE_BUILD) $(MUTATE_BUILD)-windows $(RELEASE_BUILD)
	[ ! -e $(ROOT_BUILD) ] || scripts/roots/debian-root remove $(ROOT_BUILD)

# Sanitized builds, each in a directory of its own and built with clang: the
# sanitizers and the fuzzer runtime come with clang (scripts/setup/install-deps).
SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
SANITIZERS = -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all

# Everything the default configuration builds, the window and its tests
# included; the Qt libraries themselves are not instrumented, so leaks that
# lie wholly inside system libraries are suppressed by tests/support/lsan.supp.
sanitize: export ASAN_OPTIONS = detect_leaks=1:detect_stack_use_after_return=1
sanitize: export LSAN_OPTIONS = suppressions=$(CURDIR)/tests/support/lsan.supp
sanitize: export UBSAN_OPTIONS = print_stacktrace=1
sanitize:
	$(DEPS) test clang
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS="$(SANITIZERS) -fno-omit-frame-pointer -g -O1"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# The whole build is instrumented for coverage (fuzzer-no-link), so that the
# fuzzer sees into the core; only the fuzz target links libFuzzer itself. New
# inputs go to a copy of the seeds in the build directory, findings to
# $(FUZZ_BUILD)/findings/; a finding fails the target.
fuzz:
	$(DEPS) test clang
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $(SANITIZERS) -fno-omit-frame-pointer" \
	    -DREGULATION_FUZZ=ON -DREGULATION_TESTS=OFF -DREGULATION_UI=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target regulator_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/findings
	cp fuzz/corpus/* $(FUZZ_BUILD)/corpus/
	$(FUZZ_BUILD)/fuzz/regulator_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
	    -print_final_stats=1 -artifact_prefix=$(FUZZ_BUILD)/findings/ \
	    $(FUZZ_BUILD)/corpus

# The monkey (bench/monkey/monkey.py): an operator's hands at random on the
# real window, on an X server, a D-Bus session and an accessibility bus of its
# own, for EVENTS events drawn from SEED, checked every few seconds; the log
# of every event, from which REPLAY=LOG does the same run again, goes to
# MONKEY_LOG. On the sanitized build (the program alone, in make sanitize's
# directory). Not in CI, which runs make monkey-short: a few thousand events
# on the Release build. PLATFORM=x11 (the default) or wayland (the tests'
# headless sway), or wine: the Windows program of make windows-app under
# Wine 10, in a fresh prefix on an X server of its own (make monkey-wine,
# below, in the Debian 13 root where Wine 10 is). MONKEY_SECONDS stops a
# run after that long, whatever events are left; MONKEY_WARM_UP is the s
# before memory growth counts (60).
SEED ?= 1
EVENTS ?= 1000
PLATFORM ?= x11
MONKEY_LOG ?= $(if $(filter wine,$(PLATFORM)),build-windows,$(SANITIZE_BUILD))/monkey-$(SEED).log
MONKEY_SECONDS ?=
MONKEY_WARM_UP ?=
MONKEY_SHORT_EVENTS ?= 2000
MONKEY = /usr/bin/python3 bench/monkey/monkey.py
MONKEY_RUN = $(if $(REPLAY),--replay $(REPLAY),--seed $(SEED) --events $(EVENTS)) \
    $(if $(MONKEY_SECONDS),--seconds $(MONKEY_SECONDS)) $(if $(MONKEY_WARM_UP),--warm-up $(MONKEY_WARM_UP))
ifeq ($(PLATFORM),wine)
monkey: monkey-wine
else
monkey:
	$(DEPS) test clang monkey
	case "$(PLATFORM)" in x11 | wayland) ;; *) echo "make monkey: PLATFORM=x11, wayland or wine" >&2; exit 2 ;; esac
	CC=clang CXX=clang++ cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS="$(SANITIZERS) -fno-omit-frame-pointer -g -O1"
	cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target regulation
	$(MONKEY) --program $(SANITIZE_BUILD)/ui/regulation --log $(MONKEY_LOG) \
	    $(if $(REPLAY),,--platform $(PLATFORM)) $(MONKEY_RUN)
endif

monkey-short: build
	$(DEPS) monkey
	$(MONKEY) --program $(BUILD)/ui/regulation --log $(BUILD)/monkey-short.log --seed 1 \
	    --events $(MONKEY_SHORT_EVENTS) --check-every 10 --gap 0.01

# The memory and the answers' delay of a monkey's log, as a small PNG.
monkey-plot:
	$(DEPS) monkey-plot
	/usr/bin/python3 bench/monkey/plot.py $(MONKEY_LOG) $(MONKEY_LOG).png

# Benchmarks in a Release build of their own (build-bench): one table of
# results on stdout. Not part of CI: the numbers need a quiet machine.
BENCH_BUILD ?= build-bench
bench:
	$(DEPS) test bench
	BENCH_BUILD=$(BENCH_BUILD) JOBS=$(JOBS) bench/run

# The Debian package (debian/): dpkg-buildpackage -us -uc builds it, the
# tests included, from a copy of the tracked sources (scripts/debian/build),
# and leaves the source package (.dsc, .tar.xz), the binary packages (.deb,
# and -dbgsym's with the debugging symbols), .buildinfo and .changes in
# $(PACKAGE_BUILD). lintian checks the source and the binaries: any error or
# warning fails the target. tests/release/package_test.sh checks what the .deb holds.
PACKAGE_BUILD ?= build-package
# The name and version of debian/changelog's newest entry, read without
# dpkg-dev, which may not be installed yet when make expands the recipe.
PACKAGE_NAME = $(shell awk 'NR == 1 { print $$1 }' debian/changelog)
PACKAGE_VERSION = $(shell awk 'NR == 1 { gsub(/[()]/, "", $$2); print $$2 }' debian/changelog)
PACKAGE_ARCH = $(shell dpkg --print-architecture)
PACKAGE_DEB = $(PACKAGE_BUILD)/$(PACKAGE_NAME)_$(PACKAGE_VERSION)_$(PACKAGE_ARCH).deb
PACKAGE_CHANGES = $(PACKAGE_BUILD)/$(PACKAGE_NAME)_$(PACKAGE_VERSION)_$(PACKAGE_ARCH).changes
# debian/control's Standards-Version is the policy that Debian 13's lintian
# checks. Debian 12's lintian knows the policy up to 4.6.2, and says of a
# newer one only that it cannot check it (newer-standards-version): that
# alone is not reported by a lintian whose list of the policy's releases
# lacks the version. Read when the recipe runs, after lintian is installed.
STANDARDS_VERSION = $(shell awk '/^Standards-Version:/ { print $$2 }' debian/control)
LINTIAN_STANDARDS = $$(grep -qsF '"$(STANDARDS_VERSION)' \
    /usr/share/lintian/data/debian-policy/releases.json || echo --suppress-tags newer-standards-version)
# Root's commands, through sudo for anyone else, with the caller's proxy
# settings, which sudo would drop.
SUDO = $(if $(filter 0,$(shell id -u)),,sudo --preserve-env=http_proxy,https_proxy,no_proxy,HTTP_PROXY,HTTPS_PROXY,NO_PROXY)
package:
	$(DEPS) test package
	scripts/debian/build $(PACKAGE_BUILD) -us -uc -J$(JOBS)
	lintian --fail-on error,warning --info $(LINTIAN_STANDARDS) $(PACKAGE_CHANGES)
	bash tests/release/package_test.sh $(PACKAGE_DEB) org.example.regulation

# debian/tests against the package that make package built last (it is built
# first if there is none), installed on this machine: autopkgtest's null virt
# server, run as root. It installs the package and the tests' Depends with
# apt, and fails on a test that fails or is skipped.
autopkgtest:
	$(DEPS) package
	[ -f $(PACKAGE_CHANGES) ] || $(MAKE) package
	rm -rf $(PACKAGE_BUILD)/autopkgtest
	$(SUDO) autopkgtest --output-dir $(PACKAGE_BUILD)/autopkgtest $(PACKAGE_CHANGES) -- null

# The package built by pbuilder in a clean chroot of this machine's Debian
# release from the source package alone, which proves the Build-Depends
# complete. The chroot is made on the first run and kept in
# $(PACKAGE_BUILD)/chroot/CODENAME.tgz; the results go to
# $(PACKAGE_BUILD)/chroot/result.
package-chroot:
	$(DEPS) chroot
	JOBS=$(JOBS) scripts/debian/package-chroot $(PACKAGE_BUILD)/chroot

# A newcomer's path on a fresh minimal machine of a Debian release, SUITE
# (a code name, or stable for today's), in a root file system of its own
# made from Debian's archive: a clone of HEAD, make test and make package
# there, with that release's lintian; then the package that make package
# built here installed there and checked by its autopkgtest
# (scripts/debian/root-check). The root is made anew each time, in
# $(ROOT_BUILD)/SUITE.
SUITE ?= stable
ROOT_BUILD ?= build-root
root-check:
	$(DEPS) root
	[ -f $(PACKAGE_CHANGES) ] || $(MAKE) package
	scripts/debian/root-check $(SUITE) $(ROOT_BUILD)/$(SUITE) $(PACKAGE_CHANGES)

# HEAD's packages built twice, in different directories and at different
# times, must be bit for bit the same (scripts/debian/reproducible-check).
REPRODUCIBLE_BUILD ?= build-reproducible
reproducible:
	$(DEPS) test package
	JOBS=$(JOBS) scripts/debian/reproducible-check $(REPRODUCIBLE_BUILD)

# Before a release, besides CI: the clean-chroot build and the
# reproducibility check of the Debian packages; the Windows files' (which
# CI checks too); and Qt for Windows built twice, in two caches of its own,
# whose DLLs must be the same (about an hour on two cores).
release-check: package-chroot reproducible windows-reproducible
	JOBS=$(JOBS) $(WINDOWS_ROOT) scripts/windows/qt-reproducible-check build-qt-reproducible

# Every file of the release of HEAD, named with the version, in $(DIST), with
# their bills of materials and SHA256SUMS (scripts/release/release), built in
# a clean clone of HEAD in $(RELEASE_BUILD); the work tree must not differ
# from HEAD, nor hold untracked files. SIGNING_KEY=<fingerprint> signs
# SHA256SUMS with that key of gpg's. WINDOWS_SIGNING_CERT=<certificate.pem>
# WINDOWS_SIGNING_KEY=<key.pem> sign the Windows program, its uninstaller
# and its installer with Authenticode, timestamped by
# WINDOWS_TIMESTAMP_URL=<RFC 3161 server> if given (scripts/windows/sign).
DIST ?= dist
SIGNING_KEY ?=
WINDOWS_SIGNING_CERT ?=
WINDOWS_SIGNING_KEY ?=
WINDOWS_TIMESTAMP_URL ?=
RELEASE_BUILD ?= build-release
release: export RELEASE_BUILD := $(RELEASE_BUILD)
release:
	$(DEPS) test package release
	SIGNING_KEY=$(SIGNING_KEY) WINDOWS_SIGNING_CERT='$(WINDOWS_SIGNING_CERT)' \
	    WINDOWS_SIGNING_KEY='$(WINDOWS_SIGNING_KEY)' WINDOWS_TIMESTAMP_URL='$(WINDOWS_TIMESTAMP_URL)' \
	    scripts/release/release $(DIST)

# Everything for Windows is built, and run under Wine, with one toolchain,
# Debian 13's (scripts/windows/root): here on Debian 13; on another release
# each Windows target runs as a whole, as make runs it here, in a Debian 13
# root made once and kept in the cache, which sees this checkout at its own
# path.
WINDOWS_TARGETS = windows-test windows-app windows-lint windows-reproducible windows-gui-test \
    windows-bench mutate-windows monkey-wine
WINDOWS_ROOT = scripts/windows/root
# The window's own tests, which run under Wine as well.
WINDOW_TESTS ?= ^(window|timer|number_display|input|announcement|accessibility|accessible_announcement|application)
ifneq ($(shell $(WINDOWS_ROOT) --native && echo native),native)
$(WINDOWS_TARGETS):
	$(WINDOWS_ROOT) $(MAKE) $@ JOBS=$(JOBS) ONLY='$(ONLY)' WINDOW_TESTS='$(WINDOW_TESTS)' \
	    $(if $(BENCH_BEFORE),BENCH_BEFORE=$(abspath $(BENCH_BEFORE))) \
	    $(if $(BENCH_RUNS),BENCH_RUNS=$(BENCH_RUNS)) \
	    $(if $(filter monkey-wine,$@),SEED=$(SEED) EVENTS=$(EVENTS) MONKEY_LOG=$(MONKEY_LOG) \
	        REPLAY=$(REPLAY) MONKEY_SECONDS=$(MONKEY_SECONDS) MONKEY_WARM_UP=$(MONKEY_WARM_UP))
else
# The core and its tests cross-built for Windows x64 with MinGW-w64 and run
# under Wine, in a prefix of the build's own and without a display
# (cmake/mingw-w64.cmake); a long script of calls must leave the state bit for
# bit as on Linux (tests/core/state_trace.cpp). The core is also built for 32-bit
# Windows, where CMake has to add SSE2 maths, and must refuse x87 maths there.
WINDOWS_BUILD ?= build-windows
windows-test:
	$(DEPS) test windows windows-app
	cmake -S . -B $(WINDOWS_BUILD)/linux -DCMAKE_BUILD_TYPE=Release -DREGULATION_UI=OFF
	cmake --build $(WINDOWS_BUILD)/linux -j $(JOBS) --target state_trace
	$(WINDOWS_BUILD)/linux/tests/core/state_trace > $(WINDOWS_BUILD)/linux/state_trace.txt
	cmake -S . -B $(WINDOWS_BUILD)/x86_64 -DCMAKE_BUILD_TYPE=Release -DREGULATION_UI=OFF \
	    -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	    -DHOST_STATE_TRACE=$(abspath $(WINDOWS_BUILD))/linux/state_trace.txt
	cmake --build $(WINDOWS_BUILD)/x86_64 -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD)/x86_64 --output-on-failure -j $(JOBS)
	cmake -S . -B $(WINDOWS_BUILD)/i686 -DCMAKE_BUILD_TYPE=Release -DREGULATION_UI=OFF \
	    -DREGULATION_TESTS=OFF -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-i686.cmake
	cmake --build $(WINDOWS_BUILD)/i686 -j $(JOBS)
	tests/windows/x87_guard_test.sh i686-w64-mingw32-g++-posix .
	python3 tests/release/windows_buildinfo_test.py .

# The whole program cross-built for Windows x64 against Qt built for Windows
# from Debian's qt6-base source (scripts/windows/qt: the first time, then
# kept in ~/.cache/regulation). Leaves in $(WINDOWS_BUILD)
# the zip of the program's folder and the installer (scripts/windows/package).
WINDOWS_APP = $(WINDOWS_BUILD)/app
PROJECT_VERSION = $(shell scripts/release/version)
WINDOWS_CROSS = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(shell dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null)/cmake
# Every build of one commit gives the same bytes: the PE headers' time (ld
# and strip take it from SOURCE_DATE_EPOCH) and the zip's and installer's
# are the last commit's, and no path of the checkout is compiled in.
windows-app: export SOURCE_DATE_EPOCH := $(shell git log -1 --format=%ct 2>/dev/null)
windows-app:
	$(DEPS) windows-app
	qt=$$(JOBS=$(JOBS) scripts/windows/qt) && \
	    cmake -S . -B $(WINDOWS_APP) -DCMAKE_BUILD_TYPE=Release $(WINDOWS_CROSS) -DCMAKE_PREFIX_PATH=$$qt \
	        -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$(CURDIR)/=" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
	cmake --build $(WINDOWS_APP) -j $(JOBS)
	rm -rf $(WINDOWS_APP)/folder
	cmake --install $(WINDOWS_APP) --prefix $(WINDOWS_APP)/folder --strip
	scripts/release/sbom-windows licenses $(WINDOWS_APP)/folder "$$(JOBS=$(JOBS) scripts/windows/qt)" \
	    $(PROJECT_VERSION)
	scripts/windows/package $(WINDOWS_APP)/folder $(WINDOWS_BUILD) $(PROJECT_VERSION)

# clang-tidy, with the same .clang-tidy, on the sources that only the Windows
# build compiles: those in the compile database of the program's MinGW build
# that a Linux build's has not, checked for MinGW's target against its
# headers and Qt for Windows.
WINDOWS_LINUX_LINT = $(WINDOWS_BUILD)/linux-lint
windows-lint: SHELL := /bin/bash
windows-lint: windows-app
	$(DEPS) lint bench
	cmake -S . -B $(WINDOWS_LINUX_LINT) -DCMAKE_BUILD_TYPE=Release -DREGULATION_BENCH=ON \
	    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
	set -o pipefail; sources=$$(comm -23 \
	        <(python3 scripts/windows/compile-sources $(WINDOWS_APP)/compile_commands.json $(CURDIR)) \
	        <(python3 scripts/windows/compile-sources $(WINDOWS_LINUX_LINT)/compile_commands.json $(CURDIR))); \
	    [ -n "$$sources" ] || { echo "windows-lint: no Windows-only source" >&2; exit 1; }; \
	    echo "windows-lint:" $$sources >&2; \
	    xargs -P $(JOBS) -n 1 clang-tidy --quiet -p $(WINDOWS_APP) \
	        --extra-arg-before=--target=x86_64-w64-mingw32 <<<"$$sources" 2>&1 | \
	    { grep -v '^[0-9]* warnings\? generated\.$$' || true; }

# Two clean clones of HEAD, the second at another depth, in another time
# zone and locale and with another umask, each building the Windows files as
# make windows-app does, against the same Qt: regulation.exe, the zip and the
# installer must come out bit for bit the same
# (scripts/windows/reproducible-check).
WINDOWS_REPRODUCIBLE ?= build-windows-reproducible
windows-reproducible:
	$(DEPS) windows-app package
	JOBS=$(JOBS) scripts/windows/reproducible-check $(WINDOWS_REPRODUCIBLE)

# The Windows program under Wine, as a user on Windows meets it: installed
# silently in a fresh Wine prefix on an X server of its own, compared with the
# Linux window region by region, typed into while a UI Automation client of
# the tests' own listens (tests/windows/uia_listener.cpp), and uninstalled
# (tests/windows/windows_gui_test.py). Then the window's own tests, cross-built, run
# under Wine as the controller's do.
WINDOWS_SETUP = $(WINDOWS_BUILD)/regulation-$(PROJECT_VERSION)-setup.exe
WINDOWS_LINUX = $(WINDOWS_BUILD)/linux-window
windows-gui-test: windows-app
	$(DEPS) test windows-gui
	cmake -S . -B $(WINDOWS_LINUX) -DCMAKE_BUILD_TYPE=Release -DREGULATION_TESTS=OFF
	cmake --build $(WINDOWS_LINUX) -j $(JOBS) --target regulation
	tests/windows/wine_session.sh $(WINDOWS_BUILD)/gui-test/wine python3 tests/windows/windows_gui_test.py \
	    $(WINDOWS_SETUP) $(WINDOWS_LINUX)/ui/regulation $(WINDOWS_BUILD)/gui-test \
	    $(WINDOWS_APP)/tests/windows/uia_listener.exe
	tests/windows/wine_session.sh $(WINDOWS_BUILD)/gui-test/wine ctest --test-dir $(WINDOWS_APP) \
	    --output-on-failure -j $(JOBS) -R '$(WINDOW_TESTS)'

# The travel benchmark cross-built and run under Wine from a copy of the
# program's folder, as installed: the actuator's clock on Windows. With
# BENCH_BEFORE=<folder>, another build's folder as installed, with its own
# start-up probes beside its DLLs and within this checkout (the Debian 13 root
# sees no other), the start-up of both builds' windows under Wine, side by side
# (bench/startup/wine-startup, BENCH_RUNS runs of each; BENCHMARKS.md). Like make bench,
# it needs a quiet machine.
BENCH_BEFORE ?=
BENCH_RUNS ?= 30
windows-bench: windows-app
	$(DEPS) windows-gui
	cmake -S . -B $(WINDOWS_APP) -DREGULATION_BENCH=ON
	cmake --build $(WINDOWS_APP) -j $(JOBS) --target travel_bench startup_probe bare_probe
	rm -rf $(WINDOWS_BUILD)/bench && cp -r $(WINDOWS_APP)/folder $(WINDOWS_BUILD)/bench
	cp $(WINDOWS_APP)/bench/clock/travel_bench.exe \
	    $(addprefix $(WINDOWS_APP)/bench/startup/,startup_probe.exe bare_probe.exe) \
	    $(WINDOWS_BUILD)/bench/
	tests/windows/wine_session.sh $(WINDOWS_BUILD)/bench-wine wine $(WINDOWS_BUILD)/bench/travel_bench.exe
	$(if $(BENCH_BEFORE),bench/startup/wine-startup --runs $(BENCH_RUNS) $(BENCH_BEFORE) $(WINDOWS_BUILD)/bench)

# make monkey PLATFORM=wine: the monkey on the Windows program as make
# windows-app leaves it, run from its folder, read back through UI Automation
# by tests/windows/window_reader.exe and from the screen (bench/monkey/monkey.py).
# The test group brings xclip, which holds what it pastes; the root has it.
monkey-wine: windows-app
	$(DEPS) windows-gui test
	$(MONKEY) --platform wine --program $(WINDOWS_APP)/folder/regulation.exe \
	    --reader $(WINDOWS_APP)/tests/windows/window_reader.exe --log $(MONKEY_LOG) $(MONKEY_RUN)

# The faults of tests/faults/faults.txt marked for the Windows tests, as make mutate
# runs the others, in a copy of the sources in $(MUTATE_BUILD)-windows/src:
# for the unchanged copy and then each fault, the copy's own make
# windows-app (the installer included) and make windows-gui-test, with its
# Windows build in $(MUTATE_BUILD)-windows/build. A fault is caught when a
# check of the installed program or a window's test (WINDOW_TESTS) fails
# under Wine. ONLY as for make mutate. Some five minutes a fault.
mutate-windows:
	$(DEPS) test windows-app windows-gui
	tests/faults/mutate.py --windows --window-tests '$(WINDOW_TESTS)' --dir $(MUTATE_BUILD)-windows \
	    --jobs $(JOBS) --only "$(ONLY)"
endif

# Each deliberate fault of tests/faults/faults.txt in turn, in a copy of the sources
# in $(MUTATE_BUILD)/ with one build directory that is rebuilt incrementally:
# prints the faults that no test catches, and fails if there is one. Not part
# of CI: it rebuilds and tests once per fault. ONLY="text" runs the faults
# whose file or description contains the text (or one of texts separated by "|").
MUTATE_BUILD ?= build-mutate
ONLY ?=
mutate:
	$(DEPS) test
	tests/faults/mutate.py --dir $(MUTATE_BUILD) --jobs $(JOBS) --only "$(ONLY)"
