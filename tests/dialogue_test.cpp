// The dialogue against an engine of the test's own: the machine shows what
// the engine answers and asks it with exactly what was typed, whatever engine
// it is given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "bankEngine.h"
#include "childRun.h"
#include "fakePause.h"
#include "function.h"

namespace {

// One account "42" (password "pw") in memory. Each call is written to
// standard error as it comes, so that a visit run in a child process tells
// the test what the engine was asked. A posting's balance is the one the
// engine chooses: the amount plus `drift`, as when another machine posts
// meanwhile.
class FakeEngine : public bank::Engine {
public:
    std::string name() const override { return "fake"; }
    bank::CardState openCard(const std::string& cardNum) override {
        log("openCard " + cardNum);
        return cardNum == "42" ? bank::CardState::ok : bank::CardState::missing;
    }
    bank::Try tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                          accountFile::Record& into) override {
        log("tryPassword " + cardNum + " " + typed + " " + std::to_string(wrongBefore));
        if (typed != "pw") return wrongBefore >= 2 ? bank::Try::confiscated : bank::Try::wrong;
        into = held_;
        return bank::Try::right;
    }
    bool accountExists(const std::string& cardNum) override { return cardNum == "42" || cardNum == "7"; }
    bank::Outcome deposit(accountFile::Record& current, const decimal::Number& amount) override {
        log("deposit " + current.cardNum + " " + decimal::text(amount));
        return post(current, amount, false);
    }
    bank::Outcome withdraw(accountFile::Record& current, const decimal::Number& amount) override {
        log("withdraw " + current.cardNum + " " + decimal::text(amount));
        return post(current, amount, true);
    }
    bank::Outcome transfer(accountFile::Record& current, const std::string& target,
                           const decimal::Number& amount) override {
        log("transfer " + current.cardNum + " " + target + " " + decimal::text(amount));
        return post(current, amount, true);
    }
    bank::PasswordChange changePassword(accountFile::Record& current, const std::string& newPassword) override {
        log("changePassword " + current.cardNum + " " + newPassword);
        current = held_;
        return bank::PasswordChange::done;
    }
    void refresh(accountFile::Record& current) override {
        log("refresh " + current.cardNum);
        current = held_;
    }
    void returnCard(accountFile::Record& current) override { log("returnCard " + current.cardNum); }

    decimal::Number drift;

private:
    static void log(const std::string& line) { std::cerr << line << "\n"; }

    bank::Outcome post(accountFile::Record& current, const decimal::Number& amount, bool takes) {
        decimal::Number moved = amount;
        if (takes && moved.coefficient != 0) moved.negative = true;
        decimal::Number sum;
        decimal::Number balance;
        if (!decimal::add(held_.balance, moved, sum) || !decimal::add(sum, drift, balance)) {
            return bank::Outcome::tooPrecise;
        }
        if (balance.negative) return bank::Outcome::notCovered;
        held_.balance = balance;
        current = held_;
        return bank::Outcome::done;
    }

    accountFile::Record held_{"42", "stored-form-of-pw", decimal::Number{false, 1, 2}};
};

decimal::Number number(const char* word) {
    decimal::Number n;
    bool negative = false;
    EXPECT_EQ(decimal::parse(word, n, negative), decimal::Parsed::exact) << word;
    return n;
}

// One scripted visit of an English machine on `engine`, in a child process,
// with a pause of 7 ms (recorded, not waited for), each told on standard
// error when the visit ends.
ChildResult visit(FakeEngine& engine, const std::string& typed, bool debugHints) {
    return runInChild([&] {
        setenv("LC_ALL", "en_US.UTF-8", 1);
        std::istringstream keys(typed);
        std::cin.rdbuf(keys.rdbuf());
        g_pauses.clear();
        std::atexit([] {
            for (const PauseRecord& pause : g_pauses) std::cerr << "pause " << pause.milliseconds << "\n";
        });
        ATM::Options options;
        options.debugHints = debugHints;
        options.pauseMs = 7;
        ATM machine(engine, options);
        machine.start();
    });
}

TEST(Dialogue, AsksTheGivenEngineWithWhatWasTypedAndShowsItsAnswers) {
    FakeEngine engine;
    engine.drift = number("0.25");  // each posting's balance is 0.25 more than the amounts make it
    // A wrong password, a deposit, a withdrawal, a transfer the balance does
    // not cover (then Enter alone, back to the menu), the card back.
    const ChildResult r = visit(engine, "42\nbad\npw\n1\n50\n2\n30.5\n4\n7\n1e3\n\n6\n", false);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.err,
              "openCard 42\ntryPassword 42 bad 0\ntryPassword 42 pw 1\ndeposit 42 50\nwithdraw 42 30.5\n"
              "transfer 42 7 1000\nreturnCard 42\n"
              "pause 7\npause 7\npause 7\n");  // the two balances and the card's return
    // The amounts as typed, the balances as the engine answered them.
    EXPECT_NE(r.out.find("    Deposited: 50\n    Your balance is: 150.25\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    Withdrawn: 30.5\n    Your balance is: 120\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    [Error] Insufficient balance. Please try again!\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[Debug]"), std::string::npos) << "no hints unless the options ask for them";

    const ChildResult hinted = visit(engine, "42\npw\n6\n", true);
    EXPECT_NE(hinted.out.find("    [Debug] Three accounts can be used"), std::string::npos) << hinted.out;
}

}  // namespace
