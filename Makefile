BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
DEV_DIR ?= build-dev
# For the current user by default: the updater can then replace the program,
# and the desktop finds the menu entry. A system-wide install names its PREFIX.
PREFIX ?= $(HOME)/.local
JOBS ?= $(shell nproc)

# Any sanitizer report fails the test that made it; leaks count too.
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: run dev install test check page-check test-sanitized deps build program clean

# Builds what running needs (the program and its resources), not the tests.
run: program
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then $(BUILD_DIR)/tessellarium; \
	else xvfb-run -a $(BUILD_DIR)/tessellarium; fi

# The development build (its own folder) with the page's development server;
# the server stops when the window closes.
dev: deps
	cmake -S . -B $(DEV_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESS_DEV_SERVER=ON -DTESS_BUILD_TESTS=OFF
	cmake --build $(DEV_DIR) -j $(JOBS) --target tessellarium
	scripts/dev.sh $(DEV_DIR)

# The program under PREFIX: PREFIX/lib/tessellarium (the executable and its
# resources), PREFIX/bin/tessellarium, the desktop entry and the icon; the
# executable without its debugging symbols.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# Everything, the quick checks first: a lint error shows in the first minute.
test: page-check build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600
	$(MAKE) test-sanitized

# The everyday loop: the page's checks and every native test except those
# labelled slow (the two that build the program again); no sanitizer build.
check: page-check build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 --label-exclude slow

page-check: deps
	cd frontend && npm run lint && npm test

# The native tests again, built with AddressSanitizer and
# UndefinedBehaviorSanitizer; the window, the page and their tests are left out.
test-sanitized: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTESS_SANITIZE=ON -DTESS_BUILD_DESKTOP=OFF
	$(SANITIZER_ENV) cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS) --timeout 600

deps:
	scripts/install-deps.sh

build: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

program: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tessellarium

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(DEV_DIR)
