# Thin driver around CMake; see README.md.
BUILD ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)

.PHONY: build configure run test bench clean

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

clean:
	@rm -rf $(BUILD)
