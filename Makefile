# SPDX-License-Identifier: MIT
# Everything goes through CMake; this file only names the common commands.
#   make run     build and start the program (its window)
#   make test    build and run every test: the suites, the same suites under
#                AddressSanitizer and UndefinedBehaviorSanitizer, the suites
#                but the window's under ThreadSanitizer, and a short run of
#                all fuzz targets at once (FUZZ_SECONDS, 2 minutes)
#   make check   build and run the suites only (quick)
#   make check-tsan  the suites under ThreadSanitizer, built with clang; the
#                window's too with TSAN_APP=ON (tests/tsan.supp names what
#                Qt and the libraries under it bring)
#   make bench   build and run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 120
TSAN_APP ?= OFF

.PHONY: all deps build run test check check-sanitize check-tsan fuzz-smoke bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/bukvoplet

test: check check-sanitize check-tsan fuzz-smoke

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

check-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUKVOPLET_SANITIZE=ON \
	  -DBUKVOPLET_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

# TZ is set: with none, glibc frees and copies its time zone's name on
# every mktime (libarchive's, on each of find's threads), under a lock of
# its own that ThreadSanitizer cannot see, and each such report must be
# symbolised to be suppressed; one made while another thread unloaded a
# library hung the run. A test that hangs fails after 10 minutes.
# The address space is laid out without randomisation (setarch -R) where
# the system lets a process ask for that (a container may not): clang 14's
# ThreadSanitizer stops at its start where the kernel randomises more of it
# than it expects (vm.mmap_rnd_bits above 28).
check-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUKVOPLET_TSAN=ON -DBUKVOPLET_BUILD_BENCH=OFF -DBUKVOPLET_BUILD_APP=$(TSAN_APP) $(CMAKE_FLAGS)
	cmake --build $(BUILD)-tsan -j $(JOBS)
	TZ=UTC TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp" \
	  $$(setarch $$(uname -m) -R true 2>/dev/null && echo setarch $$(uname -m) -R) \
	  ctest --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS) --timeout 600

fuzz-smoke: deps
	scripts/fuzz -b $(BUILD)-fuzz $(FUZZ_SECONDS)

bench: build
	$(BUILD)/bench/text_bench
	$(BUILD)/bench/acrostic_bench
	bench/cli-bench $(BUILD)
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/window_bench

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz
