# The user's commands. Builds go to build/ (normal) and build-asan/ (sanitizers).
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD ?= build-fuzz
DEB_BUILD  ?= build-deb
JOBS       ?= $(shell nproc)
FUZZ_SECONDS ?= 20
SOAK_SECONDS ?= 600
SOAK_JOBS  ?= 4
CLANG_FORMAT ?= clang-format
PREFIX     ?= /usr/local
DESTDIR    ?=
TEST_PACKAGES := libmpfr-dev libvterm-dev libgtest-dev cmake ninja-build pkg-config clang libclang-rt-14-dev cups-daemon cups-client cups-filters poppler-utils
# The package test builds a package and checks it.
TEST_PACKAGES += dpkg-dev file lintian
# localedef's sources, for the tests in other locales.
TEST_PACKAGES += locales
# The format check of make test.
TEST_PACKAGES += clang-format
# The test pass under a faked clock, and the zones it runs in.
TEST_PACKAGES += faketime tzdata
# make bench: Google Benchmark, and valgrind for the instruction counts.
BENCH_PACKAGES := libbenchmark-dev valgrind
# lld, which lays out the programs' usual code together (without it they link as usual).
BENCH_PACKAGES += lld
# Build tools: present when their command is, however they were installed.
BUILD_PACKAGES := cmake:cmake ninja-build:ninja g++:g++ pkg-config:pkg-config
# ncurses' terminfo library, which the programs link.
BUILD_PACKAGES += libncurses-dev
# dpkg-shlibdeps and file find the package's dependencies.
DEB_PACKAGES := dpkg-dev file
ENSURE_PACKAGES := tools/ensure-packages.sh

.PHONY: all build run test test-deps bench bench-deps fuzz install clean
.PHONY: build-deps uninstall deb deb-deps
.PHONY: soak format format-check test-build test-asan test-fuzz test-faketime

all: build

# cmake must be 3.20 or newer.
CHECK_CMAKE = version=$$(cmake --version | sed -n '1s/[^0-9]*\([0-9][0-9.]*\).*/\1/p'); \
  printf '3.20\n%s\n' "$$version" | sort -V -C || \
  { echo "cmake $$version is too old: 3.20 or newer is needed" >&2; exit 1; }

# Installs the build tools when root and missing (otherwise says what to install).
build-deps:
	@$(ENSURE_PACKAGES) $(BUILD_PACKAGES)
	@$(CHECK_CMAKE)

# A user's build: compiler warnings are shown, not turned into errors.
# Also the gzipped documents, which make install takes from the build.
build: build-deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF -DWARNINGS_AS_ERRORS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zolta praxen gzipped_documents

# zolta in the build's copy of the examples, so that its reports never land in the source tree.
run: build
	cd $(BUILD)/examples && ../bin/zolta

# Installs the build tools and the Debian packages that only the tests need, when root and
# missing, in one go.
test-deps:
	@$(ENSURE_PACKAGES) $(BUILD_PACKAGES) $(TEST_PACKAGES)
	@$(CHECK_CMAKE)

# The project's own checks, each stage run whatever the earlier ones gave, with a summary line
# a stage: the sources as .clang-format has them; the build with warnings as errors and its
# tests; the sanitizer build and its tests (with the soak); the fuzz targets; the programs'
# tests once more under a faked clock.
TEST_STAGES := format-check test-build test-asan test-fuzz test-faketime
test: test-deps
	@tools/run-stages.sh "$(MAKE) --no-print-directory" $(TEST_STAGES)

test-build:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON -DBUILD_TESTS=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test-fuzz:
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_WERROR=ON

# Needs the test build of test-build.
test-faketime:
	tools/faketime-pass.sh $(BUILD) $(JOBS)

bench-deps:
	@$(ENSURE_PACKAGES) $(BUILD_PACKAGES) $(BENCH_PACKAGES)

bench: bench-deps
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DBUILD_BENCH=ON >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@for b in $(BENCH_BUILD)/bin/*_bench; do [ -x "$$b" ] && echo "== $$b" && "$$b" || true; done

# Each fuzz target runs for FUZZ_SECONDS on its corpus (fuzz/corpus/<target>); warnings are
# errors when make test runs it.
FUZZ_WERROR ?= OFF
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTS=OFF -DBUILD_FUZZ=ON -DWARNINGS_AS_ERRORS=$(FUZZ_WERROR) >/dev/null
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

# Stripped programs, manual pages and examples under $(DESTDIR)$(PREFIX). What was installed is
# kept in $(INSTALLED_LIST) for uninstall (CMake's own install_manifest.txt is rewritten by
# every cpack run, with the package's paths).
INSTALLED_LIST := $(BUILD)/installed_files.txt
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --strip --prefix "$(PREFIX)"
	@awk -v d="$(DESTDIR)" '{ print d $$0 }' $(BUILD)/install_manifest.txt >$(INSTALLED_LIST)

# Removes what install installed: the files of that list, or without it the files an install of
# this build would put under $(DESTDIR)$(PREFIX); then the folders of zolta that are left empty.
uninstall:
	@if [ -f $(INSTALLED_LIST) ]; then cat $(INSTALLED_LIST); \
	else stage=$$(mktemp -d) && \
	  DESTDIR="$$stage" cmake --install $(BUILD) --prefix "$(PREFIX)" >/dev/null && \
	  (cd "$$stage" && find . ! -type d) | sed "s|^\.|$(DESTDIR)|"; rm -rf "$$stage"; fi | \
	while IFS= read -r f; do \
	  if [ -e "$$f" ] || [ -L "$$f" ]; then echo "Removing $$f" >&2; rm -f "$$f"; fi; \
	  case "$$f" in */share/doc/zolta/*) dirname "$$f" ;; esac; \
	done | sort -ru | while IFS= read -r d; do rmdir "$$d" 2>/dev/null || true; done
	@rm -f $(INSTALLED_LIST)

# A Debian package of what install installs, with its changelog and lintian override:
# $(DEB_BUILD)/zolta_1.1-1_<architecture>.deb.
deb-deps:
	@$(ENSURE_PACKAGES) $(DEB_PACKAGES)

deb: build-deps deb-deps
	cmake -S . -B $(DEB_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTS=OFF -DWARNINGS_AS_ERRORS=OFF >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD) $(FUZZ_BUILD) $(DEB_BUILD)
