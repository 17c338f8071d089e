# Everything goes through CMake; this file only names the common commands.
#   make run    build and start the program (its window)
#   make test   build and run every test
#   make bench  build and run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test bench clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/app/bukvoplet

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD)/bench/text_bench
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/window_bench

clean:
	rm -rf $(BUILD)
