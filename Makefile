# The set-up commands of a fresh Debian machine:
#   make run       install what is missing, build the program, start it
#   make test      install what is missing, build, run every test
#   make bench     build and run the benchmarks
#   make sanitize  the test suite under ASan+UBSan, and the engine under TSan
#   make screenshots  pictures of every window as PNG files in $(BUILD)/screenshots
# A part of the tests: make test LABEL=gui (labels: unit, gui, net, slow).
# Warnings as errors, as CI builds: make test WERROR=ON (also for sanitize).

BUILD     ?= build
JOBS      ?= $(shell nproc)
LABEL     ?=
WERROR    ?=
CTEST_ARGS = --output-on-failure -j $(JOBS) $(if $(LABEL),-L $(LABEL))

# Window tests start their own private X server; everything else that needs
# a display (the benchmarks of the controls) gets one from xvfb-run.
XRUN = $(if $(DISPLAY),,xvfb-run -a -s "-screen 0 1280x1024x24")

.PHONY: all deps configure build run test bench screenshots sanitize asan tsan clean

all: build

deps:
	@scripts/install-deps

# Given on the command line, WERROR also reaches a build folder that exists.
WERROR_OPTION = $(if $(WERROR),-DQV_WERROR=$(WERROR))

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR_OPTION)

configure: deps $(BUILD)/build.ninja
	$(if $(WERROR),cmake -S . -B $(BUILD) $(WERROR_OPTION))

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program is a desktop program: without a display it says how to start
# it on a virtual one instead of failing inside GTK.
run: deps
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: there is no display here (neither DISPLAY nor WAYLAND_DISPLAY is set)."; \
	  echo "Quorvantile is a desktop program. Run 'make run' in a terminal of a desktop session,"; \
	  echo "or start it on a virtual display, where it runs unseen:"; \
	  echo "    xvfb-run -a -s \"-screen 0 1280x1024x24\" make run"; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target quorvantile
	$(BUILD)/app/quorvantile

test: build
	cd $(BUILD) && $(XRUN) ctest $(CTEST_ARGS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS)
	@for p in $$(cat $(BUILD)/bench-programs.txt | tr ';' ' '); do \
	  echo "== $$p"; $(XRUN) $(BUILD)/bench/$$p || exit 1; \
	done

# The windows on a private X server of their own, with a private home and a
# made-up database; never the user's settings, data or display. The program
# bounds each of its waits; the timeout is a last guard.
screenshots: configure
	cmake --build $(BUILD) -j $(JOBS) --target qv_screenshots
	rm -rf $(BUILD)/screenshots
	timeout 300 $(BUILD)/tools/screenshots/qv_screenshots $(BUILD)/screenshots

sanitize: asan tsan

asan: deps
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address -DQV_BUILD_BENCH=OFF $(WERROR_OPTION)
	cmake --build build-asan -j $(JOBS)
	cd build-asan && $(XRUN) ctest $(CTEST_ARGS)

# The engine and the core under ThreadSanitizer (no windows).
tsan: deps
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=thread -DQV_BUILD_GUI=OFF -DQV_BUILD_BENCH=OFF $(WERROR_OPTION)
	cmake --build build-tsan -j $(JOBS)
	cd build-tsan && ctest $(CTEST_ARGS)

clean:
	rm -rf $(BUILD) build-asan build-tsan
