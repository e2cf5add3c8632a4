# make run   builds the game (Release) and starts it
# make test  builds everything and runs every test, then runs them all again
#            under AddressSanitizer and UndefinedBehaviorSanitizer, then fuzzes
#            the settings file for a bounded time; the window tests run on an
#            Xvfb of each run's own unless TAMBERLO_TEST_X_DISPLAY names one
.PHONY: run test build deps bench clean test-plain test-sanitized fuzz

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RELEASE := build/release
TESTING := build/test
SANITIZED := build/asan
FUZZING := build/fuzz
FUZZ_SECONDS ?= 60
# Warnings are errors in our builds; a packager's build leaves them warnings.
WERROR := -DTAMBERLO_WERROR=ON
WITH_XVFB := "$(CURDIR)/scripts/with-xvfb"

# Any sanitizer report ends the program with a failure; leaks count too. No
# suppressions: the tests run SDL on its dummy drivers, which leak nothing.
SANITIZER_ENV := ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=OFF -DTAMBERLO_BENCH=OFF $(WERROR) >/dev/null
	@cmake --build $(RELEASE) --target tamberlo -j $(JOBS)

run: build
	./$(RELEASE)/tamberlo

test: test-plain test-sanitized fuzz

test-plain: deps
	@cmake -S . -B $(TESTING) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) >/dev/null
	@cmake --build $(TESTING) -j $(JOBS)
	@cd $(TESTING) && $(WITH_XVFB) ctest --output-on-failure -j $(JOBS)

# clang: g++ 12 with the sanitizers warns falsely inside <regex>
# (maybe-uninitialized), and warnings are errors.
test-sanitized: deps
	@cmake -S . -B $(SANITIZED) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DTAMBERLO_SANITIZE=ON -DTAMBERLO_BENCH=OFF $(WERROR) >/dev/null
	@cmake --build $(SANITIZED) -j $(JOBS)
	@cd $(SANITIZED) && $(SANITIZER_ENV) $(WITH_XVFB) ctest --output-on-failure -j $(JOBS)

# A fresh copy of the seed corpus each time, so the committed one stays small.
# Exits non-zero on a crash, a leak, a sanitizer report or an input slower
# than five seconds; the input that did it lands in $(FUZZING)/artifacts.
fuzz: deps
	@cmake -S fuzz -B $(FUZZING) -G Ninja -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZING) -j $(JOBS)
	@rm -rf $(FUZZING)/corpus $(FUZZING)/artifacts
	@mkdir -p $(FUZZING)/artifacts && cp -r fuzz/corpus/settings $(FUZZING)/corpus
	@echo "Fuzzing the settings file for $(FUZZ_SECONDS) s"
	@$(FUZZING)/settings_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=5 -print_final_stats=1 \
		-dict=fuzz/settings.dict -artifact_prefix=$(FUZZING)/artifacts/ $(FUZZING)/corpus \
		2>$(FUZZING)/log || { tail -n 80 $(FUZZING)/log; exit 1; }
	@grep -E "^Done|average_exec_per_sec" $(FUZZING)/log

bench: deps
	@cmake -S . -B $(RELEASE)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=OFF $(WERROR) >/dev/null
	@cmake --build $(RELEASE)-bench --target tamberlo_bench tamberlo_settings_bench -j $(JOBS)
	@SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(RELEASE)-bench/bench/tamberlo_bench
	@./$(RELEASE)-bench/bench/tamberlo_settings_bench

clean:
	rm -rf build
