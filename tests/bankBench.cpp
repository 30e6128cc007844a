// `make bench-bank`: N machines (processes) × M deposits on each bank engine,
// for N = 1, 2, 4, 8, on distinct accounts and on one account: postings per
// second and the 99th-percentile posting time; beside them, in the same run
// and on the same throwaway cluster, PostgreSQL's own simple-update benchmark
// (pgbench -N) with the same number of clients, or on the rows of one account
// its transaction on one row. BENCH_DEPOSITS sets M (300),
// BENCH_SECONDS pgbench's run (5). Then the same at 8 machines on a primary
// with a synchronous standby, and a failover under those machines: the time
// from the standby's promote to each machine's first confirmed posting.
// Last, the failover driven by a real manager (managerBench.h): 8 machines
// on a pg_auto_failover formation whose primary's host dies, with the
// monitor's default and tuned timings; `bank_bench manager` runs those
// rows alone. On the database rows the server's CPU time per posting and per pgbench
// transaction are printed too (its ended backends' time, from /proc): a
// figure that other work on the machine disturbs less than the rates.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "benchMachines.h"
#include "engineChoice.h"
#include "pause.h"
#include "folder.h"
#include "managerBench.h"
#include "pgCluster.h"
#include "pgPair.h"
#include "pgShell.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
    double postingsPerSecond = 0;
    double p99Ms = 0;
};

// The CPU seconds of the ended backends of the server whose data folder is
// `data` (the postmaster's children, counted when it reaps them); 0 when
// it cannot be read.
double serverCpuSeconds(const std::string& data) {
    std::FILE* pidFile = std::fopen((data + "/postmaster.pid").c_str(), "r");
    int pid = 0;
    const bool known = pidFile && std::fscanf(pidFile, "%d", &pid) == 1;
    if (pidFile) std::fclose(pidFile);
    std::FILE* stat = known ? std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r") : nullptr;
    if (!stat) return 0;
    char line[1024] = {};
    const std::size_t size = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    // After the command's closing parenthesis: field 3 (the state) onwards;
    // cutime and cstime are fields 16 and 17.
    const char* at = std::strrchr(line, ')');
    if (!at || static_cast<std::size_t>(at - line) >= size) return 0;
    long long field[20] = {};
    char state = 0;
    if (std::sscanf(at + 2, "%c %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld %lld", &state, &field[4],
                    &field[5], &field[6], &field[7], &field[8], &field[9], &field[10], &field[11], &field[12],
                    &field[13], &field[14], &field[15], &field[16], &field[17]) != 15) {
        return 0;
    }
    return static_cast<double>(field[16] + field[17]) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The server's CPU seconds spent while `work` ran, once its backends ended.
template <typename Work>
double serverCpuOf(const std::string& data, Work work) {
    const double before = serverCpuSeconds(data);
    work();
    // The postmaster reaps a backend shortly after it ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return serverCpuSeconds(data) - before;
}

int envNumber(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

// One machine: `deposits` deposits of 1 on its account; each posting's time
// in microseconds written to `out`.
// It starts its engine first, then waits for a byte on `go`.
void machine(const std::string& number, int deposits, int go, int out) {
    accountFile::Record current;
    const decimal::Number one = readyToDeposit(number, go, out, current);
    std::vector<long> times;
    for (int d = 0; d < deposits; ++d) {
        const auto start = Clock::now();
        if (machineEngine().deposit(current, one) != bank::Outcome::done) _exit(3);
        times.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count()));
    }
    // As a machine does when its input ends: its answered postings are no
    // longer in doubt.
    machineEngine().idle();
    const std::size_t bytes = times.size() * sizeof(long);
    if (write(out, times.data(), bytes) != static_cast<ssize_t>(bytes)) _exit(4);
    _exit(0);
}

// N machines at once in `folder` (the engine ATM_BANK names), timed from
// the moment all of them are connected.
Result run(const std::string& folder, int machines, int deposits, bool shared) {
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    int go[2];
    if (pipe(go) != 0) std::exit(1);
    for (int m = 0; m < machines; ++m) {
        int fds[2];
        if (pipe(fds) != 0) std::exit(1);
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            close(go[1]);
            if (chdir(folder.c_str()) != 0) _exit(2);
            machine(accountOf(m, shared), deposits, go[0], fds[1]);
        }
        close(fds[1]);
        pids.push_back(pid);
        pipes.push_back(fds[0]);
    }
    close(go[0]);
    char ready = 0;
    for (int fd : pipes) {
        if (read(fd, &ready, 1) != 1) std::exit(1);
    }
    const auto start = Clock::now();
    const std::string bytes(static_cast<std::size_t>(machines), 'g');
    if (write(go[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::exit(1);
    close(go[1]);
    std::vector<long> times;
    for (int fd : pipes) {
        std::vector<long> mine(static_cast<std::size_t>(deposits));
        std::size_t got = 0;
        const std::size_t want = mine.size() * sizeof(long);
        for (ssize_t n; got < want && (n = read(fd, reinterpret_cast<char*>(mine.data()) + got, want - got)) > 0;) {
            got += static_cast<std::size_t>(n);
        }
        close(fd);
        times.insert(times.end(), mine.begin(), mine.begin() + static_cast<long>(got / sizeof(long)));
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "a machine failed (%d)\n", status);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    Result result;
    result.postingsPerSecond = static_cast<double>(times.size()) / seconds;
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        result.p99Ms = static_cast<double>(times[(times.size() * 99) / 100 == times.size() ? times.size() - 1
                                                                                             : (times.size() * 99) / 100]) /
                       1000.0;
    }
    return result;
}

using pgShell::shell;

// pgbench's simple-update transaction on ONE row (UPDATE, SELECT, INSERT into
// its history, as -N makes them on random rows): the anchor of the rows of
// machines posting on one account.
const char* const kOneRowScript =
    "\\set delta random(-5000, 5000)\n"
    "BEGIN;\n"
    "UPDATE pgbench_accounts SET abalance = abalance + :delta WHERE aid = 1;\n"
    "SELECT abalance FROM pgbench_accounts WHERE aid = 1;\n"
    "INSERT INTO pgbench_history (tid, bid, aid, delta, mtime) VALUES (1, 1, 1, :delta, CURRENT_TIMESTAMP);\n"
    "END;\n";

// pgbench's transactions per second with `clients` clients: -N on random
// rows, or the same transaction on one row when `oneRow`.
double pgbench(PgCluster& cluster, const std::string& database, int clients, int seconds, bool oneRow = false) {
    std::string output;
    std::string workload = "-N";
    if (oneRow) {
        const std::string script = cluster.folder() + "/one-row.sql";
        FILE* file = std::fopen(script.c_str(), "w");
        if (file == nullptr || std::fputs(kOneRowScript, file) < 0 || std::fclose(file) != 0) {
            std::fprintf(stderr, "pgbench's one-row script cannot be written: %s\n", script.c_str());
            return 0;
        }
        workload = "-f " + script;
    }
    const std::string common = " -h " + cluster.folder() + " -U atm ";
    const std::string command = cluster.clientProgram("pgbench") + common + workload + " -c " +
                                std::to_string(clients) + " -j " + std::to_string(clients) + " -T " +
                                std::to_string(seconds) + " " + database;
    if (!shell(command, output)) {
        std::fprintf(stderr, "pgbench failed: %s\n", output.c_str());
        return 0;
    }
    const std::size_t at = output.find("tps = ");
    return at == std::string::npos ? 0 : std::atof(output.c_str() + at + 6);
}

// The database name of a URI made by PgCluster.
std::string databaseOf(const std::string& address) {
    const std::size_t slash = address.find("@/") + 2;
    return address.substr(slash, address.find('?') - slash);
}

// The row of the pair: 8 machines on distinct accounts beside pgbench -N
// with 8 clients, both on the primary of a synchronous standby; then the
// primary's host dies under 8 machines, the standby is promoted, and each
// machine's time from the promote to its first confirmed posting is printed.
int pairRows(const ScratchFolder& folder, int deposits, int seconds) {
    PgPair pair;
    std::string why, output;
    if (!pair.create(true, why)) {
        std::fprintf(stderr, "no primary and standby: %s\n", why.c_str());
        return 1;
    }
    const std::string address = pair.newDatabase();
    const std::string benchDb = databaseOf(pair.newDatabase());
    if (!shell(pair.clientProgram("pgbench") + " -i -q -s 1 -h " + pair.primaryFolder() + " -p " +
                   std::to_string(pair.primaryPort()) + " -U atm " + benchDb, output) ||
        !shell("cd " + folder.path() + " && ATM_BANK='" + address + "' " ATM_ADMIN_PROGRAM " init && ATM_BANK='" +
                   address + "' " ATM_ADMIN_PROGRAM " import .",
               output)) {
        std::fprintf(stderr, "setting up the pair failed: %s\n", output.c_str());
        return 1;
    }
    setenv("ATM_BANK", address.c_str(), 1);
    // The primary's CPU, as on the rows above.
    const std::string data = pair.primaryFolder() + "/data";
    Result r;
    const double postingsCpu = serverCpuOf(data, [&] { r = run(folder.path(), 8, deposits, false); });
    std::string bench;
    double tps = 0;
    const double pgbenchCpu = serverCpuOf(data, [&] {
        if (shell(pair.clientProgram("pgbench") + " -h " + pair.primaryFolder() + " -p " +
                      std::to_string(pair.primaryPort()) + " -U atm -N -c 8 -j 8 -T " + std::to_string(seconds) +
                      " " + benchDb,
                  bench) &&
            bench.find("tps = ") != std::string::npos) {
            tps = std::atof(bench.c_str() + bench.find("tps = ") + 6);
        }
    });
    std::printf("%-9s %-9s %8d %12.0f %9.2f %12.0f %8.2f %10.3f %10.3f\n", "pg+sync", "distinct", 8,
                r.postingsPerSecond, r.p99Ms, tps, tps > 0 ? r.postingsPerSecond / tps : 0,
                1000 * postingsCpu / (8.0 * deposits), tps > 0 ? 1000 * pgbenchCpu / (tps * seconds) : 0);
    // Before the machines fork: none of them may write this buffer again.
    std::fflush(stdout);

    // The failover under 8 machines.
    DepositingCrowd crowd;
    if (!crowd.start(folder.path(), 8)) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    if (!pair.killPrimary()) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long long promoted = DepositingCrowd::now();
    if (!pair.promote()) std::fprintf(stderr, "the promote failed\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(6000));
    std::printf("failover: primary killed, standby promoted 0.5 s later; from the promote to each machine's first"
                " confirmed posting (s):");
    int failed = 0;
    for (double seconds : crowd.stop(promoted)) {
        failed += seconds < 0 ? 1 : 0;
        seconds < 0 ? std::printf(" -") : std::printf(" %.2f", seconds);
    }
    std::printf("\n");
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // `bank_bench manager`: the failover manager's rows alone.
    if (argc > 1 && std::string(argv[1]) == "manager") return managerRows();
    const int deposits = envNumber("BENCH_DEPOSITS", 300);
    const int seconds = envNumber("BENCH_SECONDS", 5);
    const int counts[] = {1, 2, 4, 8};
    // The folder engine runs in `folder`; the database gets the same accounts
    // from a copy (an import retires the folder it moves).
    ScratchFolder folder, copy;
    for (int m = 0; m < 8; ++m) {
        folder.writeAccount(accountOf(m, false), "x", "0");
        copy.writeAccount(accountOf(m, false), "x", "0");
    }
    PgCluster* cluster = PgCluster::shared();
    if (!cluster) {
        std::fprintf(stderr, "no PostgreSQL cluster: %s\n", PgCluster::whyNot().c_str());
        return 1;
    }
    const std::string address = cluster->newDatabase();
    const std::string benchDb = databaseOf(cluster->newDatabase());
    std::string output;
    if (!shell(cluster->clientProgram("pgbench") + " -i -q -s 1 -h " + cluster->folder() + " -U atm " + benchDb,
               output)) {
        std::fprintf(stderr, "pgbench -i failed: %s\n", output.c_str());
        return 1;
    }
    setenv("ATM_BANK", address.c_str(), 1);
    if (shell("cd " + copy.path() + " && ATM_BANK='" + address + "' " ATM_ADMIN_PROGRAM " init && ATM_BANK='" +
                  address + "' " ATM_ADMIN_PROGRAM " import .",
              output) == false) {
        std::fprintf(stderr, "init/import failed: %s\n", output.c_str());
        return 1;
    }
    std::printf("%d deposits per machine; pgbench for %d s per row: -N on distinct accounts' rows, its\n"
                "transaction on one row (UPDATE, SELECT, INSERT into its history) on one account's\n",
                deposits, seconds);
    std::printf("%-9s %-9s %8s %12s %9s %12s %8s %10s %10s\n", "engine", "accounts", "machines", "postings/s", "p99 ms",
                "pgbench tps", "ratio", "cpu ms/pst", "cpu ms/tx");
    for (const bool database : {false, true}) {
        // Each engine runs in a child, which chooses it from ATM_BANK.
        for (const bool shared : {false, true}) {
            for (int machines : counts) {
                if (database) {
                    setenv("ATM_BANK", address.c_str(), 1);
                } else {
                    unsetenv("ATM_BANK");
                }
                const std::string data = cluster->folder() + "/data";
                Result r;
                const double postingsCpu = serverCpuOf(data, [&] { r = run(folder.path(), machines, deposits, shared); });
                double tps = 0;
                const double pgbenchCpu =
                    database ? serverCpuOf(data, [&] { tps = pgbench(*cluster, benchDb, machines, seconds, shared); })
                             : 0;
                std::printf("%-9s %-9s %8d %12.0f %9.2f", database ? "postgres" : "folder", shared ? "one" : "distinct",
                            machines, r.postingsPerSecond, r.p99Ms);
                if (database) {
                    std::printf(" %12.0f %8.2f %10.3f %10.3f\n", tps, tps > 0 ? r.postingsPerSecond / tps : 0,
                                1000 * postingsCpu / (static_cast<double>(machines) * deposits),
                                tps > 0 ? 1000 * pgbenchCpu / (tps * seconds) : 0);
                } else {
                    std::printf(" %12s %8s\n", "", "");
                }
                std::fflush(stdout);
            }
        }
    }
    const int pairFailed = pairRows(folder, deposits, seconds);
    std::fflush(stdout);
    return managerRows() != 0 || pairFailed != 0 ? 1 : 0;
}
