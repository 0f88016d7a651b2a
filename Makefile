# Entry points for people and CI. Release build in build/ (the app, the core library, the
# benchmarks); sanitizer build in build-asan/ (the unit tests).
JOBS ?= $(shell nproc)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo Ninja || echo "Unix Makefiles")

.PHONY: deps build build-asan run test bench package package-check clean format-check

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B build -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Release -DPLOTMERE_BUILD_TESTS=OFF
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
		-DPLOTMERE_SANITIZE=ON -DPLOTMERE_WERROR=ON
	cmake --build build-asan -j $(JOBS)

run: build
	./build/bin/plotmere

test: format-check build build-asan
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)
	bash scripts/e2e-window.sh build
	bash scripts/headless-checks.sh build

bench: build
	bash scripts/headless-checks.sh build --bench-only

# The Debian packages of the release build: build/plotmere_*.deb (the application) and
# build/plotmere-scan_*.deb (the scanner alone, for servers).
package: build
	rm -f build/plotmere_*.deb build/plotmere-scan_*.deb
	cd build && cpack -G DEB

package-check: package
	bash scripts/check-packages.sh build

format-check: deps
	bash scripts/check-format.sh

clean:
	rm -rf build build-asan
