# Thin wrapper over CMake: `make demo` and `make test` are the two set-up commands.
BUILD     ?= build
SANBUILD  ?= build-san
FUZZBUILD ?= build-fuzz
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 25
# make install PREFIX=/usr DESTDIR=/tmp/stage: the programs go to
# $(DESTDIR)$(PREFIX)/bin; valo's data files go to the fixed paths it reads
# (/usr/lib/rondel, /etc/X11/app-defaults, the X server's misc font folder),
# under $(DESTDIR) too.
PREFIX    ?= /usr/local
DESTDIR   ?=

.PHONY: all deps build test unit-test san-test fuzz-test demo install clean

all: build

deps:
	@scripts/install-deps

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

unit-test: build
	cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 300

san-test:
	cmake -S . -B $(SANBUILD) -DCMAKE_BUILD_TYPE=Debug -DSUITE_SANITIZE=ON >/dev/null
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

fuzz-test:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSUITE_FUZZ=ON >/dev/null
	cmake --build $(FUZZBUILD) -j $(JOBS) --target fuzzers
	scripts/run-fuzzers $(FUZZBUILD) $(FUZZ_SECONDS)

test: deps
	$(MAKE) unit-test
	$(MAKE) san-test
	$(MAKE) fuzz-test

demo: deps build
	scripts/demo $(BUILD)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD) $(SANBUILD) $(FUZZBUILD)
