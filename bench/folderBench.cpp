// The folder engine's postings against the folder's own limit: N machines
// (processes) each making M deposits, on distinct accounts and on one
// account, beside N writers doing nothing but a durable replace (write,
// fsync, rename, fsync the folder) of a file of an account file's size; and
// the time per deposit with few and with many accounts in the folder.
//
//   folder_bench [--deposits M] [--runs R] [--many A] [--folder DIR]
//
// Each run prints the load average before it, postings per second and the
// 99th-percentile posting time for N = 1, 2, 4, 8, the ratio of
// distinct-account postings to the limit (each row's, then 8 machines' on a
// line of its own), and the ratio of the time per deposit with A accounts to
// that with 10.
// With several runs, the spread of the ratios follows.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "folderEngine.h"
#include "decimal.h"
#include "pause.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int deposits = 200;
    int runs = 1;
    int many = 50000;
    std::string folder = "folder-bench";
};

struct Result {
    double perSecond = 0;
    double p99Ms = 0;
};

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeAccount(const std::string& number) {
    const std::string content = number + "\r\npw\r\n100\r\n";
    const int fd = open((number + ".txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::exit(2);
    close(fd);
}

// A fresh folder (entered) with `count` accounts 100000, 100001, ...
void freshFolder(const std::string& root, const std::string& name, int count) {
    const std::string path = root + "/" + name;
    if (std::system(("rm -rf '" + path + "'").c_str()) != 0) std::exit(2);
    if (mkdir(path.c_str(), 0700) != 0 || chdir(path.c_str()) != 0) std::exit(2);
    for (int i = 0; i < count; ++i) writeAccount(std::to_string(100000 + i));
}

// One durable replace of `target` with `content`, as a posting makes it.
void durableReplace(const std::string& target, const std::string& content, int serial) {
    const std::string temporary = ".bench-temp/" + target + "." + std::to_string(getpid()) + "-" + std::to_string(serial);
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size()) || fsync(fd) != 0) {
        std::exit(3);
    }
    close(fd);
    if (rename(temporary.c_str(), target.c_str()) != 0) std::exit(3);
    const int folder = open(".", O_RDONLY | O_DIRECTORY);
    if (folder < 0 || fsync(folder) != 0) std::exit(3);
    close(folder);
}

// What one machine does: `count` timed steps; the times go to `out`.
using Work = void (*)(int machine, int step);

std::string g_content;  // the limit's file content: an account file's size

void depositOwn(int machine, int) {
    accountFile::Record a = accountFile::Record{std::to_string(100000 + machine), "pw", {}};
    decimal::Number one;
    bool negative = false;
    decimal::parse("1", one, negative);
    // One engine for the machine's life, as a machine opens it at its start.
    static bank::FolderEngine engine;
    if (engine.deposit(a, one) != bank::Outcome::done) std::exit(4);
}

void depositShared(int, int) { depositOwn(0, 0); }

void replaceOwn(int machine, int step) { durableReplace("limit" + std::to_string(machine) + ".txt", g_content, step); }

// N machines at once, each `steps` times: postings per second over the
// wall time from a common start, and the 99th percentile of all steps.
Result runMachines(int machines, int steps, Work work) {
    int go[2];
    if (pipe(go) != 0) std::exit(2);
    std::vector<int> outs;
    std::vector<pid_t> children;
    for (int m = 0; m < machines; ++m) {
        int out[2];
        if (pipe(out) != 0) std::exit(2);
        const pid_t child = fork();
        if (child == 0) {
            close(go[1]);
            close(out[0]);
            char c;
            if (read(go[0], &c, 1) < 0) _exit(2);  // the start: the end of the pipe
            std::vector<double> times;
            for (int s = 0; s < steps; ++s) {
                const Clock::time_point start = Clock::now();
                work(m, s);
                times.push_back(msSince(start));
            }
            const char* bytes = reinterpret_cast<const char*>(times.data());
            std::size_t left = times.size() * sizeof(double);
            while (left > 0) {
                const ssize_t n = write(out[1], bytes, left);
                if (n <= 0) _exit(2);
                bytes += n;
                left -= static_cast<std::size_t>(n);
            }
            _exit(0);
        }
        close(out[1]);
        outs.push_back(out[0]);
        children.push_back(child);
    }
    close(go[0]);
    const Clock::time_point start = Clock::now();
    close(go[1]);
    std::vector<double> all;
    for (int out : outs) {
        double t;
        while (read(out, &t, sizeof t) == static_cast<ssize_t>(sizeof t)) all.push_back(t);
        close(out);
    }
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a machine failed (status %d)\n", status);
            std::exit(1);
        }
    }
    const double wallMs = msSince(start);
    std::sort(all.begin(), all.end());
    Result r;
    r.perSecond = static_cast<double>(all.size()) * 1000.0 / wallMs;
    r.p99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return r;
}

// Milliseconds per deposit of one machine with `accounts` in the folder.
double perDeposit(const Options& o, int accounts) {
    freshFolder(o.folder, "scale-" + std::to_string(accounts), accounts);
    const Result r = runMachines(1, o.deposits, depositOwn);
    return 1000.0 / r.perSecond;
}

struct Run {
    double ratioAt8 = 0;
    double scaleRatio = 0;
};

// The machine's load average (/proc/loadavg), shown beside each run's
// figures: the bench shares its disk and cores with whatever else runs.
std::string loadAverage() {
    FILE* file = std::fopen("/proc/loadavg", "r");
    if (file == nullptr) return "unknown";
    char text[128] = {0};
    const bool read = std::fgets(text, sizeof text, file) != nullptr;
    std::fclose(file);
    std::string load = read ? text : "unknown";
    // The three averages only.
    std::size_t at = 0;
    for (int spaces = 0; at < load.size() && spaces < 3; ++at) spaces += load[at] == ' ';
    load.resize(at > 0 && at < load.size() ? at - 1 : load.size());
    while (!load.empty() && (load.back() == '\n' || load.back() == ' ')) load.pop_back();
    return load;
}

Run oneRun(const Options& o) {
    Run run;
    std::printf("load average before the run: %s\n", loadAverage().c_str());
    std::printf("%9s %22s %22s %22s %9s\n", "machines", "distinct: /s  p99 ms", "one account: /s  p99", "limit: /s  p99 ms",
                "ratio");
    for (int n : {1, 2, 4, 8}) {
        freshFolder(o.folder, "postings", n + 10);
        const Result distinct = runMachines(n, o.deposits, depositOwn);
        const Result shared = runMachines(n, o.deposits, depositShared);
        {
            FILE* account = std::fopen("100000.txt", "rb");
            char buffer[4096];
            const std::size_t size = account == nullptr ? 0 : std::fread(buffer, 1, sizeof buffer, account);
            if (account != nullptr) std::fclose(account);
            g_content.assign(size, 'x');
        }
        if (mkdir(".bench-temp", 0700) != 0) std::exit(2);
        const Result limit = runMachines(n, o.deposits, replaceOwn);
        const double ratio = distinct.perSecond / limit.perSecond;
        if (n == 8) run.ratioAt8 = ratio;
        std::printf("%9d %12.0f %9.2f %12.0f %9.2f %12.0f %9.2f %9.2f\n", n, distinct.perSecond, distinct.p99Ms,
                    shared.perSecond, shared.p99Ms, limit.perSecond, limit.p99Ms, ratio);
    }
    std::printf("8 machines on distinct accounts / the limit: %.2f\n", run.ratioAt8);
    const double few = perDeposit(o, 10), many = perDeposit(o, o.many);
    run.scaleRatio = many / few;
    std::printf("time per deposit: %.3f ms with 10 accounts, %.3f ms with %d: ratio %.2f\n", few, many, o.many,
                run.scaleRatio);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--deposits") o.deposits = std::atoi(argv[i + 1]);
        else if (flag == "--runs") o.runs = std::atoi(argv[i + 1]);
        else if (flag == "--many") o.many = std::atoi(argv[i + 1]);
        else if (flag == "--folder") o.folder = argv[i + 1];
    }
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return 2;
    if (o.folder[0] != '/') o.folder = std::string(here) + "/" + o.folder;
    mkdir(o.folder.c_str(), 0700);
    std::vector<Run> runs;
    for (int r = 0; r < o.runs; ++r) {
        std::printf("== run %d of %d: %d deposits per machine ==\n", r + 1, o.runs, o.deposits);
        runs.push_back(oneRun(o));
    }
    if (o.runs > 1) {
        auto spread = [&](double Run::*field, const char* what) {
            double lo = runs[0].*field, hi = lo;
            for (const Run& run : runs) lo = std::min(lo, run.*field), hi = std::max(hi, run.*field);
            std::printf("%s over %d runs: %.2f to %.2f\n", what, o.runs, lo, hi);
        };
        spread(&Run::ratioAt8, "8 machines on distinct accounts / the limit");
        spread(&Run::scaleRatio, "time per deposit, many accounts / 10");
    }
    if (chdir(here) != 0) return 2;
    return std::system(("rm -rf '" + o.folder + "'").c_str()) == 0 ? 0 : 1;
}
