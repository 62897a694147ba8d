# Thin driver around tools/deps and CMake; see README.md. Each target first
# installs the Debian packages it needs (tools/deps), so on a fresh Debian
# machine `make run` and `make test` are all there is to type.
BUILD ?= build
BUILD_TYPE ?= Release
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)
# The configure run's output goes through a filter; its status must not.
SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c

# Where `make install` puts the programs, their manual pages, the help text
# and the bash completion; DESTDIR stages the whole tree elsewhere.
PREFIX ?= /usr/local
DESTDIR ?=
# The install and the package are built in folders of their own, each for
# its prefix, so the working build keeps its own.
INSTALL_BUILD ?= $(BUILD)/install
PACKAGE_BUILD ?= $(BUILD)/package
WITHOUT_TESTS = -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

.DEFAULT_GOAL := build
.PHONY: build configure run test bench install package clean

# $(call configure,FOLDER,OPTIONS): CMake's configure run. Of its output only
# what concerns the user reaches the terminal: its errors, and its lines
# that start "pelm: " (what is missing, what is not built).
configure = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(2) | sed -un 's/^-- pelm: //p'

configure:
	@$(call configure,$(BUILD))

# Only the two programs (and the window module): the tests and benchmarks
# are built by their own targets.
build:
	@tools/deps install programs window
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target pelm_programs

# The program runs in a folder of its own that holds the help file, so the
# frame file it saves lands there and not in the source tree.
run: build
	@mkdir -p $(BUILD)/run
	@cp -f pelminfo.doc $(BUILD)/run/pelminfo.doc
	@cd $(BUILD)/run && ../pelm --simulate

# ctest's summary names the skipped tests; tools/skipped-tests adds why.
test:
	@tools/deps install programs window python tests
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS)
	@test -x $(BUILD)/pelm_tests || { echo "make test: GoogleTest (libgtest-dev) is needed for the tests" >&2; exit 1; }
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  "$(CURDIR)/tools/skipped-tests" .; exit $$status

bench:
	@tools/deps install programs window bench
	@$(call configure,$(BUILD))
	@cmake --build $(BUILD) -j $(JOBS) --target pelm_bench
	@$(BUILD)/pelm_bench

# The program looks for its installed help under the prefix it was built
# with, so the build takes the prefix it is installed under.
install:
	@tools/deps install programs window python
	@$(call configure,$(INSTALL_BUILD),-DCMAKE_INSTALL_PREFIX=$(PREFIX) $(WITHOUT_TESTS))
	@cmake --build $(INSTALL_BUILD) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(INSTALL_BUILD)

# The Debian packages pelm and pelm-window live under /usr; the .deb files
# land in $(BUILD).
package:
	@tools/deps install programs window python package
	@$(call configure,$(PACKAGE_BUILD),-DCMAKE_INSTALL_PREFIX=/usr -DPELM_WINDOW=ON $(WITHOUT_TESTS))
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	@cd $(PACKAGE_BUILD) && cpack -B $(abspath $(BUILD))

clean:
	@rm -rf $(BUILD)
