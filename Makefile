# The two set-up commands: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: run test bench programs configure clean

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

programs: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target atm atm_debug

# Starts atm in demo/, seeded on first use with the accounts of demo-accounts/.
run: programs
	@[ -d demo ] || { mkdir demo && cp demo-accounts/*.txt demo/; }
	cd demo && ../$(BUILD)/atm

test:
	./scripts/test-deps.sh
	$(MAKE) configure
	cmake --build $(BUILD) --parallel $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer =="
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATM_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-sanitize --parallel $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS)

# The password digest against OpenSSL (needs libbenchmark-dev and libssl-dev).
bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DATM_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel $(JOBS) --target digest_bench
	$(BUILD)/bench/digest_bench --benchmark_filter=Fastest
	OPENSSL_ia32cap=":~0x20000000" $(BUILD)/bench/digest_bench --benchmark_filter=Portable

clean:
	rm -rf $(BUILD)
