// The bank engines the visit and money tests run on, from one table, and a
// bank on one of them holding the accounts of a scratch folder.
#pragma once

#include <ostream>
#include <future>
#include <string>
#include <vector>

#include "childRun.h"
#include "decimal.h"
#include "folder.h"

// One row of the table of engines.
struct EngineCase {
    const char* name;
    bool database;
};
extern const EngineCase kEngines[2];
// GoogleTest names a row by its engine.
inline void PrintTo(const EngineCase& engine, std::ostream* out) { *out << engine.name; }

class TestBank {
public:
    // The folder engine works `folder` itself; the database engine a new
    // database of the shared throwaway cluster, made with "atm_admin init"
    // and "import" of `folder`. False (with the reason) when the bank cannot
    // be had; `unavailable()` then tells whether that is only because
    // PostgreSQL is not installed or the programs were built without the
    // database engine (which a machine without it may skip, and CI may not).
    bool open(const EngineCase& engine, const ScratchFolder& folder, std::string& why);
    bool unavailable() const { return unavailable_; }

    // The programs' environment: PATH, a UTF-8 locale, ATM_BANK and what
    // `setEnv` added.
    std::vector<std::string> env() const;
    // Adds "NAME=value" to the programs' environment (a shorter wait for a
    // server, so that a test of giving up need not wait out the default).
    void setEnv(const std::string& entry) { extraEnv_.push_back(entry); }
    const std::string& address() const { return address_; }
    // The same bank reached through another address (a proxy, a pooler).
    void setAddress(const std::string& address) { address_ = address; }

    // Runs a teller machine (the test build) on `input`.
    ChildResult machine(const std::string& input) const;
    // The same, reading `input` only once `gate` is ready.
    ChildResult machine(const std::string& input, std::shared_future<void> gate) const;
    // Runs atm_admin with `args`.
    ChildResult admin(const std::vector<std::string>& args, const std::string& input = "") const;

    // The exact total of the three test accounts as the bank holds them (the
    // database's through "atm_admin export" into a new folder).
    bool total(decimal::Total& total, std::string& why) const;

private:
    const ScratchFolder* folder_ = nullptr;
    std::string address_;
    std::vector<std::string> extraEnv_;
    bool unavailable_ = false;
};
