// The rule of a password try (tryRule.h), one table of cases run on three
// stores of a card's tries: an in-memory fake (the rule alone), the folder
// engine's files and the database engine's tables (a throwaway server). Each
// case is a few tries on card 123456, on one machine or several, with what
// other machines do meanwhile; its row names it.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cards.h"
#include "folderEngine.h"
#include "childRun.h"
#include "folder.h"
#include "skipOrFail.h"
#include "storedPassword.h"
#include "testBank.h"
#include "tryRule.h"
#if ATM_TRY_RULE_DATABASE
#include "pgCluster.h"
#include "postgresEngine.h"
#endif

namespace bank {

// A verdict by its name in a failure.
void PrintTo(Try verdict, std::ostream* out) {
    const char* const names[] = {"right", "wrong", "confiscated", "kept", "missing"};
    *out << names[static_cast<int>(verdict)];
}

}  // namespace bank

namespace {

using bank::Try;
using bank::TryStore;

const char* const kCard = "123456";

// Card 123456 on one store: set up as a row asks, read back after it.
class CardBank {
public:
    virtual ~CardBank() = default;
    // The store of one new try, as a machine of its own would make it.
    virtual std::unique_ptr<TryStore> store() = 0;
    // The account with the password line `line` and a balance of 100; no
    // count, no kept mark, no check in flight.
    virtual void reset(const std::string& line) = 0;
    virtual void setCount(int count) = 0;
    virtual void keepCard() = 0;
    virtual void setPassword(const std::string& line) = 0;
    // Other machines' checks in flight: `count` slots held.
    virtual void holdSlots(int count) = 0;
    virtual void freeSlots() = 0;
    virtual int count() = 0;
    virtual bool kept() = 0;
    virtual std::string password() = 0;
};

// ---- The fake: the card in memory, for the rule alone ----

struct FakeCard {
    std::string line;
    bool kept = false;
    int count = 0;
    int others = 0;   // slots held by other machines
    int ours = 0;     // slots held by the tries of this test
    bool stopsHeld = false;
    bool slotWithoutStops = false;  // a slot taken or freed while stops came
};

class FakeStore : public TryStore {
public:
    explicit FakeStore(FakeCard& card) : card_(card) {}
    void underLock(Stage, const std::function<bool()>& section) override { section(); }
    bool read(bank::CardTries& card) override {
        card = bank::CardTries();
        card.present = true;
        card.account.cardNum = kCard;
        card.account.password = card_.line;
        card.kept = card_.kept;
        card.wrong = card_.count;
        return true;
    }
    bool takeSlot(bool& taken, int& inFlight) override {
        card_.slotWithoutStops = card_.slotWithoutStops || !card_.stopsHeld;
        inFlight = card_.others + card_.ours - (mine_ ? 1 : 0);
        taken = mine_ || card_.others + card_.ours < bank::kTriesAllowed;
        if (taken && !mine_) ++card_.ours;
        mine_ = taken;
        return true;
    }
    bool freeSlot() override {
        card_.slotWithoutStops = card_.slotWithoutStops || !card_.stopsHeld;
        if (mine_) --card_.ours;
        mine_ = false;
        return true;
    }
    bool settle(Try) override { return freeSlot(); }
    bool settledBefore(bool& found, Try&, accountFile::Record&) override {
        found = false;
        return true;
    }
    bool recordWrong(int count) override {
        card_.count = count;
        return true;
    }
    bool keep() override {
        card_.kept = true;
        card_.count = 0;
        return true;
    }
    bool clearCount() override {
        card_.count = 0;
        return true;
    }
    bool storePassword(const accountFile::Record& account) override {
        card_.line = account.password;
        return true;
    }
    void holdStops() override { card_.stopsHeld = true; }
    void letStops() override { card_.stopsHeld = false; }
    void pause() override {}

private:
    FakeCard& card_;
    bool mine_ = false;
};

class FakeBank : public CardBank {
public:
    std::unique_ptr<TryStore> store() override { return std::unique_ptr<TryStore>(new FakeStore(card_)); }
    void reset(const std::string& line) override {
        card_ = FakeCard();
        card_.line = line;
    }
    void setCount(int count) override { card_.count = count; }
    void keepCard() override { card_.kept = true; }
    void setPassword(const std::string& line) override { card_.line = line; }
    void holdSlots(int count) override { card_.others = count; }
    void freeSlots() override { card_.others = 0; }
    int count() override { return card_.count; }
    bool kept() override { return card_.kept; }
    std::string password() override { return card_.line; }
    // Whether a slot was ever taken or given back with stops let in.
    bool slotWithoutStops() const { return card_.slotWithoutStops; }

private:
    FakeCard card_;
};

// ---- The folder: the account's files in a scratch folder, the working one ----

class FolderBank : public CardBank {
public:
    explicit FolderBank(const ScratchFolder& folder) : folder_(folder) {}
    ~FolderBank() override { freeSlots(); }
    std::unique_ptr<TryStore> store() override { return bank::folder::tryStore(kCard); }
    void reset(const std::string& line) override {
        freeSlots();
        for (const char* mark : {".123456.tries", ".123456.kept", ".123456.trying"}) unlink(folder_.file(mark).c_str());
        setPassword(line);
    }
    void setCount(int count) override { folder_.write(".123456.tries", std::to_string(count) + "\r\n"); }
    void keepCard() override { folder_.write(".123456.kept", "kept\r\n"); }
    void setPassword(const std::string& line) override {
        folder_.write("123456.txt", "123456\r\n" + line + "\r\n100\r\n");
    }
    // Each slot is a byte of the slot file locked by a process of its own,
    // as another machine's check holds it.
    void holdSlots(int count) override {
        for (int byte = 0; byte < count; ++byte) {
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const pid_t holder = fork();
            if (holder == 0) {
                close(ready[0]);
                const int fd = open(folder_.file(".123456.trying").c_str(), O_RDWR | O_CREAT, 0600);
                struct flock lock = {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                lock.l_start = byte;
                lock.l_len = 1;
                const char held = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
                if (write(ready[1], &held, 1) != 1) _exit(1);
                for (;;) pause();
            }
            close(ready[1]);
            char held = 'n';
            EXPECT_EQ(read(ready[0], &held, 1), 1);
            close(ready[0]);
            EXPECT_EQ(held, 'y') << "slot " << byte << " was not held";
            holders_.push_back(holder);
        }
    }
    void freeSlots() override {
        for (const pid_t holder : holders_) {
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
        }
        holders_.clear();
    }
    int count() override {
        const std::string text = folder_.read(".123456.tries");
        return text == "<missing>" ? 0 : std::atoi(text.c_str());
    }
    bool kept() override { return access(folder_.file(".123456.kept").c_str(), F_OK) == 0; }
    std::string password() override { return splitAccountFile(folder_.read("123456.txt")).password; }

private:
    const ScratchFolder& folder_;
    std::vector<pid_t> holders_;  // the processes that hold them
};

// ---- The database: the tables of a new database of the throwaway server ----

#if ATM_TRY_RULE_DATABASE
class DatabaseBank : public CardBank {
public:
    DatabaseBank(const TestBank& bank, const ScratchFolder& folder) : bank_(bank), folder_(folder) {}
    bool open() {
        engine_.reset(new bank::PostgresEngine(bank_.address()));
        engine_->open(false);
        return true;
    }
    std::unique_ptr<TryStore> store() override { return engine_->tryStore(kCard); }
    void reset(const std::string& line) override {
        sql("DELETE FROM atm_tries; DELETE FROM atm_kept_cards; DELETE FROM atm_try_slots;");
        setPassword(line);
    }
    void setCount(int count) override {
        sql("INSERT INTO atm_tries VALUES ('123456', " + std::to_string(count) + ")");
    }
    void keepCard() override { sql("INSERT INTO atm_kept_cards VALUES ('123456')"); }
    void setPassword(const std::string& line) override {
        sql("UPDATE atm_accounts SET password = '" + line + "' WHERE number = '123456'");
    }
    void holdSlots(int count) override {
        for (int slot = 0; slot < count; ++slot) {
            sql("INSERT INTO atm_try_slots VALUES ('123456', " + std::to_string(slot) + ", 'other-" +
                std::to_string(slot) + "', now() + interval '60 s')");
        }
    }
    void freeSlots() override { sql("DELETE FROM atm_try_slots WHERE holder LIKE 'other-%'"); }
    int count() override { return std::atoi(sql("SELECT COALESCE(sum(count), 0) FROM atm_tries").c_str()); }
    bool kept() override { return sql("SELECT count(*) FROM atm_kept_cards") == "1\n"; }
    std::string password() override {
        std::string line = sql("SELECT password FROM atm_accounts WHERE number = '123456'");
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }

private:
    std::string sql(const std::string& statement) {
        const ChildResult r = runCommand({PgCluster::shared()->clientProgram("psql"), "-Atc", statement, bank_.address()},
                                         folder_.path(), "", bank_.env());
        EXPECT_EQ(r.exitCode, 0) << statement << "\n" << r.err;
        return r.out;
    }
    const TestBank& bank_;
    const ScratchFolder& folder_;
    std::unique_ptr<bank::PostgresEngine> engine_;
};
#endif

// ---- A store as the rows watch it: what other machines do meanwhile ----

// Forwards to a card's store, and lets a row act at the two moments a try
// gives other machines: while it is checked (before its verdict's first
// section), and while it waits for a slot (each pause).
class Watched : public TryStore {
public:
    Watched(std::unique_ptr<TryStore> inner, std::function<void()> checking, std::function<void(int)> waiting)
        : inner_(std::move(inner)), checking_(std::move(checking)), waiting_(std::move(waiting)) {}
    void underLock(Stage stage, const std::function<bool()>& section) override {
        if (stage == Stage::verdict && checking_) {
            const std::function<void()> once = std::move(checking_);
            checking_ = nullptr;
            once();
        }
        inner_->underLock(stage, section);
    }
    bool read(bank::CardTries& card) override { return inner_->read(card); }
    bool takeSlot(bool& taken, int& inFlight) override { return inner_->takeSlot(taken, inFlight); }
    bool freeSlot() override { return inner_->freeSlot(); }
    bool settle(Try verdict) override { return inner_->settle(verdict); }
    bool settledBefore(bool& found, Try& verdict, accountFile::Record& into) override {
        return inner_->settledBefore(found, verdict, into);
    }
    bool recordWrong(int count) override { return inner_->recordWrong(count); }
    bool keep() override { return inner_->keep(); }
    bool clearCount() override { return inner_->clearCount(); }
    bool storePassword(const accountFile::Record& account) override { return inner_->storePassword(account); }
    void holdStops() override { inner_->holdStops(); }
    void letStops() override { inner_->letStops(); }
    void pause() override {
        waiting_(++pauses_);
        inner_->pause();
    }
    int pauses() const { return pauses_; }

private:
    std::unique_ptr<TryStore> inner_;
    std::function<void()> checking_;
    std::function<void(int)> waiting_;
    int pauses_ = 0;
};

// ---- The table ----

// What other machines do while a row's last try is checked.
enum class Meanwhile { nothing, keepTheCard, changeToTyped, changeToOther };

// One try: on which machine (each counts its own wrong tries in a row, as
// the dialogue does), what is typed, and the verdict.
struct Step {
    int machine;
    const char* typed;
    Try verdict;
};

struct Row {
    const char* name;
    const char* password;   // the account's password
    bool bare;              // its line holds it bare, not in its stored form
    int count;              // wrong tries recorded before
    bool keptMark;
    int othersChecking;     // slots other machines hold (freed once the try waits)
    Meanwhile meanwhile;
    std::vector<Step> steps;
    bool waits;             // the last try waited for a slot
    int countAfter;
    bool keptAfter;
};

const Try right = Try::right, wrong = Try::wrong, confiscated = Try::confiscated, kept = Try::kept;

const Row kRows[] = {
    {"a right try logs in and clears the count", "1234", false, 2, false, 0, Meanwhile::nothing,
     {{0, "1234", right}}, false, 0, false},
    {"a bare password logs in and gets its stored form", "1234", true, 0, false, 0, Meanwhile::nothing,
     {{0, "1234", right}}, false, 0, false},
    {"the third wrong try keeps the card", "1234", false, 0, false, 0, Meanwhile::nothing,
     {{0, "x", wrong}, {0, "y", wrong}, {0, "z", confiscated}}, false, 0, true},
    {"wrong tries on other machines add up", "1234", false, 0, false, 0, Meanwhile::nothing,
     {{0, "x", wrong}, {1, "y", wrong}, {2, "z", confiscated}}, false, 0, true},
    {"a visit's own wrong tries count after another machine's right login cleared the count", "1234", false, 0,
     false, 0, Meanwhile::nothing, {{0, "x", wrong}, {0, "y", wrong}, {1, "1234", right}, {0, "z", confiscated}},
     false, 0, true},
    {"a kept card refuses its right password", "1234", false, 0, true, 0, Meanwhile::nothing,
     {{0, "1234", kept}}, false, 0, true},
    {"a card kept while its right password is checked does not log in", "1234", false, 0, false, 0,
     Meanwhile::keepTheCard, {{0, "1234", kept}}, false, 0, true},
    {"a count at the limit without its kept mark keeps the card at once", "1234", false, 3, false, 0,
     Meanwhile::nothing, {{0, "1234", kept}}, false, 0, true},
    {"a password changed while it is checked is checked again: the new one logs in", "1234", false, 0, false, 0,
     Meanwhile::changeToTyped, {{0, "new", right}}, false, 0, false},
    {"a password changed while it is checked is checked again: the old one is wrong", "1234", false, 1, false, 0,
     Meanwhile::changeToOther, {{0, "1234", wrong}}, false, 2, false},
    {"no check while the wrong tries and the checks in flight reach the limit", "1234", false, 1, false, 2,
     Meanwhile::nothing, {{0, "1234", right}}, true, 0, false},
    {"no check while every slot is held", "1234", false, 0, false, 3, Meanwhile::nothing, {{0, "1234", right}},
     true, 0, false},
    {"a try beside two checks in flight goes on", "1234", false, 0, false, 2, Meanwhile::nothing,
     {{0, "1234", right}}, false, 0, false},
};

// The stored form of `password` the rows set (quick to check).
std::string storedFormOf(const std::string& password) { return storedPassword::make(password, "0123456789abcdef", 1000); }

// Runs every row on `bank`; `what` names the store in failures.
void runTable(CardBank& bank, const char* what) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(what) + ", row: " + row.name);
        bank.reset(row.bare ? row.password : storedFormOf(row.password));
        if (row.count > 0) bank.setCount(row.count);
        if (row.keptMark) bank.keepCard();
        if (row.othersChecking > 0) bank.holdSlots(row.othersChecking);
        int wrongInARow[3] = {0, 0, 0};
        int lastPauses = 0;
        for (std::size_t s = 0; s < row.steps.size(); ++s) {
            const Step& step = row.steps[s];
            const bool last = s + 1 == row.steps.size();
            std::function<void()> checking;
            if (last && row.meanwhile == Meanwhile::keepTheCard) checking = [&] { bank.keepCard(); };
            if (last && row.meanwhile == Meanwhile::changeToTyped) {
                checking = [&] { bank.setPassword(storedFormOf(step.typed)); };
            }
            if (last && row.meanwhile == Meanwhile::changeToOther) {
                checking = [&] { bank.setPassword(storedFormOf("other")); };
            }
            // A try that waits sees the other machines' checks end; one that
            // would wait for ever (its card never kept) is let go after a
            // while, so that the row fails instead of hanging.
            Watched store(bank.store(), checking, [&](int pauses) {
                if (pauses == 1) bank.freeSlots();
                if (pauses == 50) bank.reset(storedFormOf(row.password));
            });
            accountFile::Record into;
            const Try verdict = bank::tryRule::tryPassword(store, step.typed, wrongInARow[step.machine], into);
            EXPECT_EQ(verdict, step.verdict) << "try " << s + 1 << " (" << step.typed << ") on machine " << step.machine;
            if (verdict == Try::right) {
                EXPECT_EQ(into.cardNum, kCard);
                EXPECT_TRUE(storedPassword::isStoredForm(into.password)) << into.password;
                EXPECT_EQ(into.password, bank.password()) << "the account taken is not the bank's";
            }
            wrongInARow[step.machine] = verdict == Try::wrong ? wrongInARow[step.machine] + 1 : 0;
            lastPauses = store.pauses();
        }
        EXPECT_EQ(lastPauses > 0, row.waits) << "waited " << lastPauses << " times for a slot";
        EXPECT_LT(lastPauses, 50) << "the try waited for ever";
        EXPECT_EQ(bank.count(), row.countAfter);
        EXPECT_EQ(bank.kept(), row.keptAfter);
        bank.freeSlots();
    }
}

TEST(TryRule, OnAFakeStore) {
    FakeBank bank;
    runTable(bank, "fake");
    // Stops are held back whenever a try takes or gives back its slot.
    EXPECT_FALSE(bank.slotWithoutStops()) << "a slot was taken or freed while Ctrl-Z could stop the machine";
}

TEST(TryRule, OnTheFolder) {
    ScratchFolder folder;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    {
        FolderBank bank(folder);
        runTable(bank, "folder");
    }
    ASSERT_EQ(chdir(here), 0);
}

TEST(TryRule, OnTheDatabase) {
#if ATM_TRY_RULE_DATABASE
    ScratchFolder folder;
    folder.writeAccount(kCard, "1234", "100");
    TestBank testBank;
    std::string why;
    if (!testBank.open(kEngines[1], folder, why)) {
        if (testBank.unavailable()) ATM_SKIP_OR_FAIL_IN_CI("the database half cannot run here: " << why);
        GTEST_FAIL() << "no database bank: " << why;
    }
    DatabaseBank bank(testBank, folder);
    ASSERT_TRUE(bank.open());
    runTable(bank, "database");
#else
    ATM_SKIP_OR_FAIL_IN_CI("the programs are built without the database engine (libpq-dev is missing)");
#endif
}

// A count the folder cannot read as one it writes (here an empty file: a
// machine that died while it wrote, or a hand-made one) is never taken as no
// wrong tries: a try stops the machine naming the file, and `check` names it.
TEST(TryRule, AnEmptyCountInTheFolderStopsTheMachineAndCheckNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder;
    folder.writeAccount(kCard, "1234", "100");
    folder.write(".123456.tries", "");
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(chdir(folder.path().c_str()), 0);
    EXPECT_EXIT(
        {
            accountFile::Record into;
            bank::FolderEngine().tryPassword(kCard, "1234", 0, into);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "\\.123456\\.tries");
    ASSERT_EQ(chdir(here), 0);
    const ChildResult checked =
        runCommand({ATM_ADMIN_PROGRAM, "check"}, folder.path(), "", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.out.find(".123456.tries："), std::string::npos) << checked.out;
    EXPECT_EQ(folder.read(".123456.tries"), "") << "the count was rewritten";
    EXPECT_EQ(folder.read(".123456.kept"), "<missing>");
}

}  // namespace
