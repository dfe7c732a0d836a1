# Set-up and everyday entry points. Each installs what a fresh Debian machine lacks, then builds.
BUILD_DIR ?= build
ASAN_DIR ?= build-asan
JOBS ?= $(shell nproc)
PACKAGES := cmake g++ make libace-dev libgtest-dev mmseqs2-examples emboss-test pkg-config dpkg-dev file zlib1g-dev
DB_GZ := /usr/share/doc/mmseqs2/example-data/DB.fasta.gz
DEMO_DIR ?= $(BUILD_DIR)/demo

.PHONY: all deps build test test-asan demo install-check package clean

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

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Unit tests under AddressSanitizer + UndefinedBehaviorSanitizer (long-running tests left out).
test-asan: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	cmake --build $(ASAN_DIR) -j $(JOBS)
	cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -LE long

# Install into a temporary prefix and build the example consumer against it only.
install-check: build
	bash tools/install_check.sh $(BUILD_DIR)

# Debian package of the programs, libraries, headers and aa.ini (in $(BUILD_DIR)).
package: build
	cd $(BUILD_DIR) && cpack -G DEB >/dev/null && ls $(CURDIR)/$(BUILD_DIR)/*.deb

# The demo builds only its programs, quietly (the log is shown if the build fails).
DEMO_PROGRAMS := IndexBuild PeptideWindow PepMass IndexPeek
demo: deps
	@mkdir -p $(BUILD_DIR)
	@echo "Building the demo's programs (log: $(BUILD_DIR)/demo-build.log) ..."
	@{ cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release && \
	   cmake --build $(BUILD_DIR) -j $(JOBS) --target $(DEMO_PROGRAMS); } > $(BUILD_DIR)/demo-build.log 2>&1 || \
	  { cat $(BUILD_DIR)/demo-build.log; exit 1; }
	@bash tools/demo.sh $(BUILD_DIR) $(DEMO_DIR) $(DB_GZ)

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
