# make run   builds the game (Release) and starts it
# make test  builds everything and runs every test
.PHONY: run test build deps bench clean

JOBS ?= $(shell nproc 2>/dev/null || echo 4)
RELEASE := build/release
TESTING := build/test

deps:
	@./scripts/install-deps

build: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=OFF -DTAMBERLO_BENCH=OFF >/dev/null
	@cmake --build $(RELEASE) --target tamberlo -j $(JOBS)

run: build
	./$(RELEASE)/tamberlo

test: deps
	@cmake -S . -B $(TESTING) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(TESTING) -j $(JOBS)
	@cd $(TESTING) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(RELEASE)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMBERLO_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE)-bench --target tamberlo_bench -j $(JOBS)
	@SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ./$(RELEASE)-bench/bench/tamberlo_bench

clean:
	rm -rf build
