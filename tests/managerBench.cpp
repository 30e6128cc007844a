#include "managerBench.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "benchMachines.h"
#include "folder.h"
#include "pgAutoFailover.h"

namespace {

// One row: the formation made with `settings`, the machines started, the
// primary's host killed; the time until the monitor reports node 2 as the
// primary (the manager's own time to promote), and from the kill to each
// machine's first confirmed posting.
int row(const char* name, const PgAutoFailover::Settings& settings) {
    const int kMachines = 8;
    PgAutoFailover formation;
    std::string why;
    ScratchFolder folder;
    for (int m = 0; m < kMachines; ++m) folder.writeAccount(accountOf(m, false), "x", "0");
    if (!formation.create(why, settings) || !formation.createBank(ATM_ADMIN_PROGRAM, folder.path(), why)) {
        std::fprintf(stderr, "no pg_auto_failover formation: %s\n", why.c_str());
        return 1;
    }
    setenv("ATM_BANK", formation.address().c_str(), 1);
    DepositingCrowd crowd;
    if (!crowd.start(folder.path(), kMachines)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!formation.kill(1)) return 1;
    const long long killed = DepositingCrowd::now();
    double promote = -1;
    while (promote < 0 && DepositingCrowd::now() - killed < 180 * 1000000000LL) {
        const PgAutoFailover::State now = formation.state(2);
        if (now.reported == "wait_primary" || now.reported == "primary") {
            promote = static_cast<double>(DepositingCrowd::now() - killed) / 1e9;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // The machines keep trying for a while after the promotion: each one's
    // first posting after it is measured, however long its pause.
    std::this_thread::sleep_for(std::chrono::seconds(20));
    std::printf("failover, pg_auto_failover, %s timings: the monitor promoted ", name);
    promote < 0 ? std::printf("nothing within 180 s") : std::printf("%.2f s after the kill", promote);
    std::printf("; from the kill to each machine's first confirmed posting (s):");
    int failed = promote < 0 ? 1 : 0;
    for (double seconds : crowd.stop(killed)) {
        failed += seconds < 0 ? 1 : 0;
        seconds < 0 ? std::printf(" -") : std::printf(" %.2f", seconds);
    }
    std::printf("\n");
    std::fflush(stdout);
    return failed;
}

}  // namespace

int managerRows() {
    const std::string missing = PgAutoFailover::whyMissing();
    if (!missing.empty()) {
        std::fprintf(stderr, "no failover manager rows: %s\n", missing.c_str());
        return 1;
    }
    const int defaults = row("default", {});
    const int tuned = row("tuned", PgAutoFailover::tunedTimings());
    return defaults != 0 || tuned != 0 ? 1 : 0;
}
