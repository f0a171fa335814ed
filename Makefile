# The two commands of the README: `make run` and `make test`. Each sets up a fresh Debian 12
# machine by itself (missing packages only), configures and builds into build/.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

PACKAGES := cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev libgtest-dev libgmock-dev \
            libbenchmark-dev xvfb xauth xdotool x11-utils clang libclang-rt-14-dev \
            fonts-dejavu-core fonts-dejavu-extra groff-base \
            libqt6sql6-sqlite libqt6sql6-psql postgresql \
            qt6-httpserver-dev qt6-websockets-dev libjs-chart.js chromium twm xfonts-base bc curl \
            debhelper dpkg-dev fakeroot lintian
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: deps configure build test run run-line bench fuzz clean sanitize package

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing: $$missing"; \
	    $(SUDO) apt-get -o DPkg::Lock::Timeout=120 update -qq && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get -o DPkg::Lock::Timeout=120 install -y -qq $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) > /dev/null

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	./tools/run-station.sh $(BUILD_DIR)

# The line's view over a PostgreSQL server of its own with a few days of runs.
run-line: build
	./line/run-line.sh $(BUILD_DIR)

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its own.
sanitize:
	$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DVELMAR_SANITIZE=ON

# The Debian packages (debian/): velmar-tester for a bench, velmar-line for the line's server,
# built by dpkg-buildpackage from a copy of the tree in $(BUILD_DIR)/deb/, where they land. The
# suite is not run again inside (make test runs it).
DEB_DIR = $(BUILD_DIR)/deb
package: deps
	rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/velmar-tester
	git ls-files -z --cached --others --exclude-standard | \
	    xargs -0 sh -c 'for f; do [ -e "$$f" ] || [ -L "$$f" ] && printf "%s\\0" "$$f"; done' - | \
	    tar --null -T - -cf - | tar -xf - -C $(DEB_DIR)/velmar-tester
	cd $(DEB_DIR)/velmar-tester && DEB_BUILD_OPTIONS="nocheck parallel=$(JOBS)" \
	    dpkg-buildpackage -b -us -uc
	@ls $(DEB_DIR)/*.deb

bench: build
	./tools/run-benchmarks.sh $(BUILD_DIR)

# Every fuzz target for FUZZ_SECONDS each (clang, libFuzzer with the sanitizers).
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := $(basename $(notdir $(wildcard fuzz/fuzz_*.cpp)))
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELMAR_FUZZ=ON > /dev/null
	cmake --build build-fuzz -j $(JOBS) --target $(FUZZ_TARGETS)
	./tools/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-fuzz
