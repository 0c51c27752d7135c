# The user's commands. Builds go to build/ (normal) and build-asan/ (sanitizers).
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
SOAK_SECONDS ?= 600
SOAK_JOBS  ?= 4
CLANG_FORMAT ?= clang-format
PREFIX     ?= /usr/local
TEST_PACKAGES := libmpfr-dev libvterm-dev libgtest-dev cmake ninja-build pkg-config clang libclang-rt-14-dev

.PHONY: all build run test test-deps bench fuzz soak format format-check install clean

all: build

build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zolta praxen

run: build
	cd examples && ../$(BUILD)/bin/zolta

# Installs the Debian packages that only the tests need, when root and missing.
test-deps:
	@missing=""; for p in $(TEST_PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing:$$missing"; \
	    (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing) >/dev/null; \
	  else echo "Please install:$$missing (as root: apt-get install$$missing)"; exit 1; fi; \
	fi

test: test-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTS=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS)

bench:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bin/*_bench; do [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

# Each fuzz target runs for FUZZ_SECONDS on its corpus (fuzz/corpus/<target>).
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF -DBUILD_FUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@set -e; for f in $(FUZZ_BUILD)/bin/*_fuzz; do \
	  [ -x "$$f" ] || continue; name=$$(basename $$f); \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$name; \
	  echo "== fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  log=$(FUZZ_BUILD)/$$name.log; \
	  if $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=0 $(FUZZ_BUILD)/corpus/$$name fuzz/corpus/$$name >$$log 2>&1; \
	  then tail -n 1 $$log; else tail -n 40 $$log; echo "fuzz target $$name failed"; exit 1; fi; \
	done

# Random whole runs of both programs under the sanitizers for SOAK_SECONDS; SOAK_SEED=n repeats
# a soak, and a failure prints the command that replays its one run.
soak:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTS=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target zolta praxen
	python3 tests/soak/soak.py --zolta $(ASAN_BUILD)/bin/zolta --praxen $(ASAN_BUILD)/bin/praxen \
	  --seconds $(SOAK_SECONDS) --jobs $(SOAK_JOBS) $(if $(SOAK_SEED),--seed $(SOAK_SEED))

# The C++ sources as git knows them, formatted by the committed .clang-format.
FORMAT_FILES = $$(git ls-files '*.cpp' '*.h')
format:
	$(CLANG_FORMAT) -i $(FORMAT_FILES)

# Fails, naming the places, when a source differs from its formatted form.
format-check:
	$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES)

install: build
	install -d $(PREFIX)/bin $(PREFIX)/share/man/man1
	install -m 755 $(BUILD)/bin/zolta $(BUILD)/bin/praxen $(PREFIX)/bin
	install -m 644 man/zolta.1 man/praxen.1 $(PREFIX)/share/man/man1

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD)
