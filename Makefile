# Thin driver around CMake; see README.md.
BUILD ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)

# Where `make install` puts the programs, their manual pages, the help text
# and the bash completion; DESTDIR stages the whole tree elsewhere.
PREFIX ?= /usr/local
DESTDIR ?=
PACKAGE_BUILD ?= $(BUILD)/package

.PHONY: build configure run test bench install package clean

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Only the two programs: the tests and benchmarks are built by their own targets.
build: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pelm pelm-sensor

# The program runs in a folder of its own that holds the help file, so the
# frame file it saves lands there and not in the source tree.
run: build
	@mkdir -p $(BUILD)/run
	@cp -f pelminfo.doc $(BUILD)/run/pelminfo.doc
	@cd $(BUILD)/run && ../pelm --simulate

test: configure
	@cmake --build $(BUILD) -j $(JOBS)
	@test -x $(BUILD)/pelm_tests || { echo "make test: GoogleTest (libgtest-dev) is needed for the tests" >&2; exit 1; }
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target pelm_bench
	@$(BUILD)/pelm_bench

# The program looks for its installed help under the prefix it was built
# with, so the build takes the prefix it is installed under.
install:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target pelm pelm-sensor
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package lives under /usr. It is built in a folder of its own,
# without tests, so the prefix of the working build stays as it is; the
# .deb lands in $(BUILD).
package:
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -B $(abspath $(BUILD))

clean:
	@rm -rf $(BUILD)
