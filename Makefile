# Two entry points for a fresh machine:
#   make run   installs dependencies, builds the program (optimised) and starts it
#   make test  installs dependencies, builds with sanitizers and runs every test
# and one for a copy in the system:
#   make install [PREFIX=...]  builds the program and installs it under PREFIX (/usr/local)
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: deps build run install test build-test bench clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEREL_TESTS=OFF
	cmake --build build -j $(JOBS)

run: build
	cd build/bin && ./lumerel

install: build
	cmake --install build --prefix "$(PREFIX)"

build-test: deps
	cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMEREL_SANITIZE=ON -DLUMEREL_TESTS=ON -DLUMEREL_WERROR=ON
	cmake --build build-test -j $(JOBS)

test: build-test
	cd build-test && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMEREL_TESTS=OFF -DLUMEREL_BENCH=ON
	cmake --build build-bench -j $(JOBS)

clean:
	rm -rf build build-test build-bench
