// The machines of bank_bench: processes that post deposits of 1 through the
// engine ATM_BANK names, each on an account of its own, started together.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "accountFile.h"
#include "bankEngine.h"
#include "decimal.h"

// The account of machine `machine` (numbered from 0), or the one account
// all machines share.
std::string accountOf(int machine, bool shared);

// A machine's start: its engine started and account `number` read into
// `current`, a byte written to `out` to say so, then a byte awaited on `go`.
// Answers the amount each deposit posts, 1.
decimal::Number readyToDeposit(const std::string& number, int go, int out, accountFile::Record& current);

// The engine ATM_BANK chooses in this machine's process, opened at the first
// call.
bank::Engine& machineEngine();

// Machines that post deposits of 1 from their start until stop(), each
// noting the steady clock's time of every confirmation, across whatever
// happens to their server meanwhile (a failover).
class DepositingCrowd {
public:
    // Starts `machines` machines in `folder` and lets them go once every one
    // is connected; false when one could not start.
    bool start(const std::string& folder, int machines);
    // Ends their deposits, waits for them, and answers for each the time
    // in seconds from `from` (a steady clock time in nanoseconds) to its
    // first confirmation after it; -1 for a machine that confirmed none
    // after it or gave up.
    std::vector<double> stop(long long from);

    // The steady clock's time now, in nanoseconds.
    static long long now();

private:
    std::vector<pid_t> pids_;
    std::vector<int> pipes_;
    int stop_ = -1;
};
