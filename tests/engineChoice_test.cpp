// The engine choice among a table of engines: which engine an address is
// served by, and what a choice gives when its engine is not built into the
// program or keeps no operator's books (an error value, never a null engine
// or books used).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bankText.h"
#include "engineChoice.h"
#include "language.h"

namespace {

// An engine that is opened and asked for its books, and for nothing else:
// it gives none.
class BooklessEngine : public bank::Engine {
public:
    std::string name() const override { return "bookless"; }
    bank::CardState openCard(const std::string&) override { return bank::CardState::missing; }
    bank::Try tryPassword(const std::string&, const std::string&, int, accountFile::Record&) override {
        return bank::Try::missing;
    }
    bool accountExists(const std::string&) override { return false; }
    bank::Outcome deposit(accountFile::Record&, const decimal::Number&) override { return bank::Outcome::done; }
    bank::Outcome withdraw(accountFile::Record&, const decimal::Number&) override { return bank::Outcome::done; }
    bank::Outcome transfer(accountFile::Record&, const std::string&, const decimal::Number&) override {
        return bank::Outcome::done;
    }
    bank::PasswordChange changePassword(accountFile::Record&, const std::string&) override {
        return bank::PasswordChange::done;
    }
    void refresh(accountFile::Record&) override {}
    void returnCard(accountFile::Record&) override {}
};

std::unique_ptr<bank::Engine> openBookless(const std::string&, bool) { return std::make_unique<BooklessEngine>(); }

constexpr language::Text kAbsentName = {"缺", "absent"};

// A database that is built in but keeps no books, one this program is built
// without, and last a folder-like engine (no schemes).
std::vector<bank::EngineEntry> engines() {
    return {
        {"bookless", {"bookless://"}, {"无账", "bookless"}, openBookless, nullptr},
        {"absent", {"absent://", "gone://"}, kAbsentName, nullptr, nullptr},
        {"plain", {}, {"平", "plain"}, openBookless, nullptr},
    };
}

// What refuse() writes on standard error, and its status.
std::string refusal(bank::Chosen& chosen, int& status) {
    testing::internal::CaptureStderr();
    status = chosen.refuse();
    return testing::internal::GetCapturedStderr();
}

TEST(BankEngineChoice, EachAddressIsServedByItsEngineOrRefused) {
    struct Row {
        const char* name;
        std::string address;
        bool served;
        bank::Choice kind;
        bool opens;  // engine() gives an engine
    };
    const Row rows[] = {
        {"empty: the engine without schemes", "", true, bank::Choice::folder, true},
        {"a built engine's scheme", "bookless://here/x", true, bank::Choice::database, true},
        {"a scheme of an engine not built", "absent://here/x", true, bank::Choice::notBuilt, false},
        {"its second scheme", "gone://x", true, bank::Choice::notBuilt, false},
        {"an unknown scheme", "mysql://x", false, bank::Choice::folder, false},
        {"an engine's name is no address", "bookless", false, bank::Choice::folder, false},
        {"a scheme not at the start", "x-bookless://y", false, bank::Choice::folder, false},
    };
    for (const Row& row : rows) {
        std::optional<bank::Chosen> chosen = bank::chooseAmong(engines(), row.address);
        ASSERT_EQ(chosen.has_value(), row.served) << row.name;
        if (!chosen) continue;
        EXPECT_EQ(chosen->kind(), row.kind) << row.name;
        EXPECT_EQ(chosen->engine() != nullptr, row.opens) << row.name;
    }
}

TEST(BankEngineChoice, AnEngineNotBuiltOrWithoutBooksGivesNoneAndSaysWhy) {
    struct Row {
        const char* name;
        std::string address;
        const language::Text& says;
    };
    const Row rows[] = {
        {"not built", "absent://here/x", bankText::kNotBuilt},
        {"built, without books", "bookless://here/x", bankText::kNoBooks},
    };
    for (const Row& row : rows) {
        std::optional<bank::Chosen> chosen = bank::chooseAmong(engines(), row.address);
        ASSERT_TRUE(chosen) << row.name;
        EXPECT_EQ(chosen->books(), nullptr) << row.name;
        int status = 0;
        EXPECT_EQ(refusal(*chosen, status), language::pick(row.says)) << row.name;
        EXPECT_EQ(status, 1) << row.name;
    }
    // The name on the version line says an engine is missing.
    std::optional<bank::Chosen> absent = bank::chooseAmong(engines(), "absent://x");
    ASSERT_TRUE(absent);
    EXPECT_EQ(absent->name(), std::string(language::pick(kAbsentName)) + language::pick(bankText::kNotBuiltMark));
}

std::string moduleThere() { return ""; }
std::string moduleGone() { return "/x/engine.so: cannot open shared object file"; }

TEST(BankEngineChoice, TheVersionLineNamesAModuleThatCannotBeLoadedWithWhy) {
    const language::Text shown = {"模", "modular"};
    struct Row {
        const char* name;
        std::string (*unavailable)();
        std::string says;
    };
    const Row rows[] = {
        {"built in", nullptr, language::pick(shown)},
        {"a module that loads", moduleThere, language::pick(shown)},
        {"a module that does not", moduleGone,
         std::string(language::pick(shown)) + language::pick(bankText::kNoModuleMark) + moduleGone() +
             language::pick(bankText::kNoModuleMarkEnd)},
    };
    for (const Row& row : rows) {
        const std::vector<bank::EngineEntry> table = {
            {"modular", {"modular://"}, shown, openBookless, nullptr, row.unavailable}};
        std::optional<bank::Chosen> chosen = bank::chooseAmong(table, "modular://x");
        ASSERT_TRUE(chosen) << row.name;
        EXPECT_EQ(chosen->name(), row.says) << row.name;
        EXPECT_EQ(chosen->kind(), bank::Choice::database) << row.name;
    }
}

TEST(BankEngineChoice, TheFolderOfAChoiceWithoutAFolderEngineIsNone) {
    // No engine of this table keeps a folder: import and export are refused.
    std::optional<bank::Chosen> chosen = bank::chooseAmong(engines(), "bookless://x");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->folder(), nullptr);
}

}  // namespace
