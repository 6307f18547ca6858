# A thin front over CMake and the scripts.
.PHONY: all deps build run test bench clean

all: build

deps:
	./scripts/install-deps

build:
	cmake -S . -B build -G Ninja
	cmake --build build

run:
	./scripts/run

test:
	./scripts/test

bench: build
	./bench/run

clean:
	rm -rf build build-asan
