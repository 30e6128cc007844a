# The two set-up commands: `make run` and `make test`.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= 2

.PHONY: run test test-sanitize test-failover bench bench-bank bench-folder fuzz windows arm64 programs configure clean install uninstall package package-check

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

programs: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target atm atm_debug atm_admin atm_man_pages atm_package_docs

# Starts atm in demo/, seeded on first use with the accounts of demo-accounts/.
# Ctrl-C ends the machine, and with it this target, without an error.
run: programs
	@echo "cd demo && ../$(BUILD)/atm"
	@./scripts/run-demo.sh $(BUILD)/atm demo demo-accounts

# The README's test command: the whole suite as built, then the unit tests
# and the fuzz seeds (ctest label "unit") again under AddressSanitizer and
# UndefinedBehaviorSanitizer. The whole suite under the sanitizers, the
# visits through the pseudo-terminal included, is `make test-sanitize` (CI).
# TEST_JOBS tests run at once: most of them wait on programs they drive.
TEST_JOBS ?= 6
# The sanitized build optimizes less (-O1, line tables only), so that it
# compiles quickly and still runs the tests at a fair speed.
SANITIZE_CONFIGURE = cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DATM_SANITIZE=ON $(CMAKE_FLAGS)
# Left out of the runs of the whole suite: the timeout guard (run after them)
# and the failover manager's tests (minutes each: `make test-failover`).
LEFT_OUT = guard|manager
UNIT_TARGETS := unit_tests engine_restrict_test durability_tests account_file_seeds stored_form_seeds dialogue_seeds
# Most tests wait on the programs they drive, so the sanitized build is made
# meanwhile at a low priority, on the core they leave idle (its output goes
# to $(BUILD)-sanitize/build.log, shown when it fails).
test:
	./scripts/test-deps.sh
	$(MAKE) configure
	cmake --build $(BUILD) --parallel $(JOBS)
	$(SANITIZE_CONFIGURE) > /dev/null
	@nice -n 15 cmake --build $(BUILD)-sanitize --parallel $(JOBS) --target $(UNIT_TARGETS) \
	    > $(BUILD)-sanitize/build.log 2>&1 & builder=$$!; \
	  echo "cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) -LE '$(LEFT_OUT)'"; \
	  (cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) -LE '$(LEFT_OUT)'); tested=$$?; \
	  wait $$builder; built=$$?; \
	  if [ $$built -ne 0 ]; then tail -40 $(BUILD)-sanitize/build.log; echo "the sanitized build failed"; fi; \
	  [ $$tested -eq 0 ] && [ $$built -eq 0 ]
	@./scripts/skip-reasons.sh $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -L guard
	@echo "== the unit tests and the fuzz seeds under AddressSanitizer and UndefinedBehaviorSanitizer =="
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(TEST_JOBS) -L unit
	@./scripts/skip-reasons.sh $(BUILD)-sanitize

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
# (-fno-sanitize-recover=all), the visits through the pseudo-terminal
# included: run by CI after `make test`, JOBS tests at once (the sanitized
# programs keep the cores busy).
test-sanitize:
	./scripts/test-deps.sh
	$(SANITIZE_CONFIGURE)
	cmake --build $(BUILD)-sanitize --parallel $(JOBS)
	cd $(BUILD)-sanitize && ctest --output-on-failure -j $(JOBS) -LE '$(LEFT_OUT)'
	@./scripts/skip-reasons.sh $(BUILD)-sanitize
	cd $(BUILD)-sanitize && ctest --output-on-failure -L guard

# The bank behind a real failover manager (ctest label "manager"): a
# throwaway pg_auto_failover monitor and two nodes, a crowd of machines
# across the failover the monitor drives with its default timings, straight
# and through a PgBouncer per node. A few minutes each, most of it waiting
# on the monitor, so both run at once; CI runs it after `make test`.
test-failover:
	./scripts/test-deps.sh
	$(MAKE) configure
	cmake --build $(BUILD) --parallel $(JOBS) --target manager_tests atm_fast atm_admin
	cd $(BUILD) && ctest --output-on-failure -j 2 -L manager
	@./scripts/skip-reasons.sh $(BUILD)

# atm, atm_debug and atm_admin, their manual pages, the copyright and the
# changelog under PREFIX (bin/, share/man/, share/doc/atm/); DESTDIR is
# honoured as usual. `make uninstall` removes every file the last install
# from $(BUILD) put in place, as $(BUILD)/install_manifest.txt lists them
# (under the prefix, without DESTDIR: give it the install's DESTDIR).
PREFIX ?= /usr/local
install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	./scripts/uninstall.sh $(BUILD)/install_manifest.txt

# A Debian package of the programs and their manual pages, in $(BUILD)-package.
package:
	cmake -S . -B $(BUILD)-package -DCMAKE_BUILD_TYPE=Release -DATM_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr $(CMAKE_FLAGS)
	cmake --build $(BUILD)-package --parallel $(JOBS) --target atm atm_debug atm_admin atm_man_pages atm_package_docs
	cd $(BUILD)-package && cpack -G DEB

# The package built, installed with dpkg, tried and removed (as root).
package-check:
	./scripts/package-check.sh $(BUILD)-package $(CMAKE_FLAGS)

# The Windows programs, cross-built with MinGW-w64 and tested under Wine
# (after `make test`, whose harness plays the visit).
windows:
	./scripts/windows-check.sh $(BUILD)-windows $(BUILD) $(CMAKE_FLAGS)

# The 64-bit ARM programs, cross-built with g++-aarch64-linux-gnu and tested
# under qemu-aarch64, with and without the SHA-2 instructions.
arm64:
	./scripts/arm64-check.sh $(BUILD)-arm64 $(CMAKE_FLAGS)

# libFuzzer: each target runs FUZZ_SECONDS from its seeds in fuzz/seeds.
# Crashes are written to $(BUILD)-fuzz/crashes/.
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := account_file stored_form dialogue
fuzz:
	./scripts/test-deps.sh fuzz
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DATM_FUZZ=ON -DATM_SANITIZE=ON -DATM_TESTS=OFF -DATM_PBKDF2_ITERATIONS=1 $(CMAKE_FLAGS)
	cmake --build $(BUILD)-fuzz --parallel $(JOBS) --target $(addsuffix _fuzz,$(FUZZ_TARGETS))
	@mkdir -p $(BUILD)-fuzz/crashes
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)-fuzz/corpus/$$t; \
	  echo "== fuzzing $$t for $(FUZZ_SECONDS) s =="; \
	  if ! $(BUILD)-fuzz/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
	      -artifact_prefix=$(CURDIR)/$(BUILD)-fuzz/crashes/$$t- $(CURDIR)/$(BUILD)-fuzz/corpus/$$t $(CURDIR)/fuzz/seeds/$$t \
	      > $(BUILD)-fuzz/$$t.log 2>&1; then \
	    tail -60 $(BUILD)-fuzz/$$t.log; echo "fuzzing $$t found a failure"; exit 1; \
	  fi; \
	  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' $(BUILD)-fuzz/$$t.log; \
	done

# The password digest against OpenSSL (needs libbenchmark-dev and libssl-dev).
bench:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DATM_BENCHMARKS=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --parallel $(JOBS) --target digest_bench
	$(BUILD)/bench/digest_bench --benchmark_filter=Fastest
	OPENSSL_ia32cap=":~0x20000000" $(BUILD)/bench/digest_bench --benchmark_filter='Portable|NoSha'

# The folder engine alone: N machines x M deposits on distinct accounts and on
# one account beside N writers doing only durable replaces (the folder's
# limit), and the time per deposit with 10 and with 50,000 accounts; five runs
# and the spread of their ratios. The folders are made inside $(BUILD).
BENCH_RUNS ?= 5
BENCH_DEPOSITS ?= 200
bench-folder: configure
	cmake --build $(BUILD) --parallel $(JOBS) --target folder_bench
	cd $(BUILD) && ./folder_bench --runs $(BENCH_RUNS) --deposits $(BENCH_DEPOSITS)

# N machines x M deposits on each bank engine (N = 1, 2, 4, 8), beside
# pgbench -N with as many clients on the same throwaway PostgreSQL cluster;
# 8 machines on a throwaway primary with a synchronous standby, and the time
# from a promote to each machine's first posting after a failover;
# then the folder engine beside the folder's own limit (bench-folder).
bench-bank:
	./scripts/test-deps.sh
	$(MAKE) configure
	cmake --build $(BUILD) --parallel $(JOBS) --target bank_bench
	$(BUILD)/bank_bench
	$(MAKE) bench-folder

# Every build folder the targets above make; demo/ and its accounts stay.
clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-windows $(BUILD)-arm64 $(BUILD)-fuzz $(BUILD)-package
