# Set-up and everyday entry points. Each installs what a fresh Debian machine lacks, then builds.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
TSAN_DIR ?= build-tsan
JOBS ?= $(shell nproc)
PACKAGES := cmake g++ make libace-dev libgtest-dev mmseqs2-examples emboss-test pkg-config dpkg-dev file zlib1g-dev python3-dev python3-numpy python3-pytest pybind11-dev python3-pybind11 nlohmann-json3-dev slurm-wlm munge snakemake help2man
DB_GZ := /usr/share/doc/mmseqs2/example-data/DB.fasta.gz
DEMO_DIR ?= $(BUILD_DIR)/demo

.PHONY: all deps build test test-long test-asan test-tsan demo demo-cluster install-check package clean fuzz

all: build

deps:
	@missing=""; for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" = 0 ] || SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing </dev/null; \
	fi

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The tests on the whole proteome (label "long") run only with test-long.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -LE long

test-long: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) -L long

# Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer (long-running tests left out).
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -LE long

# The tests that start threads (the builders' --threads; IndexBuild uses the machine's cores by
# default), under ThreadSanitizer; a report fails the test.
TSAN_TESTS := PeptideIndex_BuilderThreadsTest PeptideIndex_BuilderBatchTest PeptideIndex_BuilderTest \
              PeptideIndex_RangePipelineTest PeptideIndex_MassSortTest PeptideIndex_RecordLayoutTest \
              IndexBuild_IndexBuildTest IndexBuild_IndexStagingTest IndexBuild_ProgressTest
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -DCMAKE_BUILD_TYPE=Release -DTSAN=ON >/dev/null
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_DIR) && TSAN_OPTIONS="second_deadlock_stack=1 $$TSAN_OPTIONS" \
	  ctest --output-on-failure -j $(JOBS) -LE long -R "^($$(echo $(TSAN_TESTS) | tr ' ' '|'))$$"

# Install into a temporary prefix and build the example consumer against it only.
install-check: build
	bash tools/install_check.sh $(BUILD_DIR)

# Debian package of the programs, libraries, headers and aa.ini (in $(BUILD_DIR)).
package: build
	cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD_DIR)/*.deb

# The demo builds only its programs, quietly (the log is shown if the build fails).
DEMO_PROGRAMS := IndexBuild PeptideWindow PepMass IndexPeek _peptideindex
demo: deps
	@mkdir -p $(BUILD_DIR)
	@echo "Building the demo's programs (log: $(BUILD_DIR)/demo-build.log) ..."
	@{ cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release && \
	   cmake --build $(BUILD_DIR) -j $(JOBS) --target $(DEMO_PROGRAMS); } > $(BUILD_DIR)/demo-build.log 2>&1 || \
	  { cat $(BUILD_DIR)/demo-build.log; exit 1; }
	@bash tools/demo.sh $(BUILD_DIR) $(DEMO_DIR) $(DB_GZ)

# The demo's build through Snakemake on a one-node Slurm cluster started for it (as root), checked
# against the one-process build.
demo-cluster: deps
	@mkdir -p $(BUILD_DIR)
	@echo "Building the demo's programs (log: $(BUILD_DIR)/demo-build.log) ..."
	@{ cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release && \
	   cmake --build $(BUILD_DIR) -j $(JOBS) --target IndexBuild PeptideWindow; } > $(BUILD_DIR)/demo-build.log 2>&1 || \
	  { cat $(BUILD_DIR)/demo-build.log; exit 1; }
	@bash tools/demo_cluster.sh $(BUILD_DIR) $(BUILD_DIR)/demo-cluster $(DB_GZ)

# libFuzzer targets (fuzz/), built with clang in FUZZ_BUILD_DIR; each runs FUZZ_SECONDS on a copy of
# its seed corpus (name:max_len below; fuzz/<name>.dict when there is one). Any crash, leak, hang,
# huge allocation or wrong answer fails; its input is kept in FUZZ_BUILD_DIR/run/<target>/artifacts.
# FUZZ_CRASH_ONLY=1 in the environment leaves out the wrong-answer checks.
FUZZ_BUILD_DIR ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_TARGETS := fasta_reader:50000 dat_reader:50000 seqstore_load:2048 aa_ini:4096 option_tool:2048 pquery:1024 \
                meta_reader:1024 peptide_reader:1024 mass2pep_reader:256 dat_conversion:8192
fuzz: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZ_PACKAGES)"
	cmake -S . -B $(FUZZ_BUILD_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DFUZZ=ON >/dev/null
	cmake --build $(FUZZ_BUILD_DIR) -j $(JOBS) --target $(foreach t,$(FUZZ_TARGETS),fuzz_$(firstword $(subst :, ,$(t))))
	@failed=""; for pair in $(FUZZ_TARGETS); do \
	  t=$${pair%%:*}; len=$${pair##*:}; run=$(FUZZ_BUILD_DIR)/run/$$t; \
	  rm -rf $$run && mkdir -p $$run/corpus $$run/artifacts && cp fuzz/corpus/$$t/* $$run/corpus/; \
	  dict=""; [ ! -f fuzz/$$t.dict ] || dict=-dict=fuzz/$$t.dict; \
	  scratch=$$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d); \
	  if TMPDIR=$$scratch $(FUZZ_BUILD_DIR)/bin/fuzz_$$t $$run/corpus $$dict -max_total_time=$(FUZZ_SECONDS) \
	       -max_len=$$len -timeout=10 -rss_limit_mb=2048 -close_fd_mask=3 -print_final_stats=1 \
	       -artifact_prefix=$$run/artifacts/ > $$run/log 2>&1; then \
	    echo "fuzz_$$t: $$(grep -o 'number_of_executed_units: [0-9]*' $$run/log | grep -o '[0-9]*') runs, no finding"; \
	  else \
	    echo "fuzz_$$t: FINDING (input in $$run/artifacts)"; grep -E 'ERROR|SUMMARY|WRONG|#[0-9]+ 0x' $$run/log | head -25; \
	    failed="$$failed $$t"; \
	  fi; \
	  rm -rf $$scratch; \
	done; \
	if [ -n "$$failed" ]; then echo "Fuzzing found faults in:$$failed"; exit 1; fi

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR)
