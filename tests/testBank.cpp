/*
 * Sets up a bank on either engine and runs the teller machine and admin programs against it.
 * open() decides the engine, and address_ carries that choice onwards: empty for the folder
 * engine, a database address otherwise. env() passes it to each program as ATM_BANK, and total()
 * uses it to choose between reading the folder and exporting first.
 */
#include "testBank.h"

#include <utility>

#include "ledger.h"
#include "pgCluster.h"

const EngineCase kEngines[2] = {{"folder", false}, {"postgres", true}};

bool TestBank::open(const EngineCase& engine, const ScratchFolder& folder, std::string& why) {
    // Only the pointer is kept, so the folder must outlive this bank.
    folder_ = &folder;
    if (!engine.database) return true;
    if (!ATM_DATABASE_ENGINE || !PgCluster::installed()) {
        // Set only here; a cluster that fails to start or a failed import leaves it false and
        // counts as a real failure.
        unavailable_ = true;
        why = !ATM_DATABASE_ENGINE ? "the programs are built without the database engine (libpq-dev is missing)"
                                   : "PostgreSQL is not installed (scripts/test-deps.sh installs it)";
        return false;
    }
    PgCluster* cluster = PgCluster::shared();
    if (!cluster) {
        why = PgCluster::whyNot();
        return false;
    }
    address_ = cluster->newDatabase();
    if (address_.empty()) {
        why = "createdb failed";
        return false;
    }
    // admin() reads address_ through env(), so the address has to be set before this.
    const ChildResult init = admin({"init"});
    // A folder of no accounts has nothing to import: the database starts empty.
    const bool accounts = folder.listing().find(".txt") != std::string::npos;
    const ChildResult import = accounts ? admin({"import", folder.path()}) : ChildResult{0, "", ""};
    if (init.exitCode != 0 || import.exitCode != 0) {
        why = "init or import failed: " + init.err + import.err;
        return false;
    }
    return true;
}

std::vector<std::string> TestBank::env() const {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "ATM_BANK=" + address_};
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    return env;
}

ChildResult TestBank::machine(const std::string& input) const {
    return runProgram(ATM_FAST_PROGRAM, folder_->path(), input, env());
}

ChildResult TestBank::machine(const std::string& input, std::shared_future<void> gate) const {
    // The gate is a shared future, so several machines can wait on one and start reading together.
    return runCommandGated({ATM_FAST_PROGRAM}, folder_->path(), input, env(), std::move(gate));
}

ChildResult TestBank::admin(const std::vector<std::string>& args, const std::string& input) const {
    std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
    command.insert(command.end(), args.begin(), args.end());
    return runCommand(command, folder_->path(), input, env());
}

bool TestBank::total(decimal::Total& total, std::string& why) const {
    if (address_.empty()) return totalOfFiles(*folder_, total, why);
    // A new folder for each call, which has to last until its files have been added up below.
    ScratchFolder exported;
    const ChildResult r = admin({"export", exported.path()});
    if (r.exitCode != 0) {
        why = "export failed: " + r.err;
        return false;
    }
    return totalOfFiles(exported, total, why);
}
