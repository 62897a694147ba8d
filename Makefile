# Thin driver around CMake; see README.md.
BUILD ?= build
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc)

.PHONY: build run test bench clean

build:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program runs in a folder of its own that holds the help file, so the
# frame file it saves lands there and not in the source tree.
run: build
	@mkdir -p $(BUILD)/run
	@cp -f pelminfo.doc $(BUILD)/run/pelminfo.doc
	@cd $(BUILD)/run && ../pelm --simulate

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target pelm_bench
	@$(BUILD)/pelm_bench

clean:
	@rm -rf $(BUILD)
