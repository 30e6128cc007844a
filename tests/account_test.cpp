// The account record and its file: format, reading rules, balance notation,
// stored passwords, refusals and the fatal path, and writes that fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>

#include "childRun.h"
#include "folder.h"
#include "function.h"
#include "storedPassword.h"

namespace {

// 打开输入文件错误! / 打开输出文件错误! in GBK, each with its line end.
const std::string kInputError = "\xb4\xf2\xbf\xaa\xca\xe4\xc8\xeb\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";
const std::string kOutputError = "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";

// Each test works in a scratch folder as its working directory, where the
// account files live.
class AccountFile : public ::testing::Test {
protected:
    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_ = here;
        ASSERT_EQ(chdir(folder_.path().c_str()), 0);
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override { ASSERT_EQ(chdir(previous_.c_str()), 0); }

    account load(const std::string& name) {
        account a;
        a.fromFile(name);
        return a;
    }

    ScratchFolder folder_;
    std::string previous_;
};

TEST_F(AccountFile, WritesExactlyThreeCrlfLinesOverALongerFile) {
    folder_.write("123456.txt", std::string(500, 'x'));
    account a("123456", "1234", 100.0f);
    a.toFile("123456.txt");
    EXPECT_EQ(folder_.read("123456.txt"), "123456\r\n" + a.getPassword() + "\r\n100\r\n");
    EXPECT_EQ(folder_.listing(), "123456.txt") << "a temporary file stayed behind";
}

TEST_F(AccountFile, ReadsAlikeWhateverTheWhiteSpace) {
    const std::string stored = storedPassword::make("1234", "0123456789abcdef", 1000);
    struct Row {
        const char* name;
        std::string content;
    };
    const Row rows[] = {
        {"crlf", "123456\r\n" + stored + "\r\n100\r\n"},
        {"line feeds alone", "123456\n" + stored + "\n100\n"},
        {"blank lines between", "\n\n123456\r\n\r\n" + stored + "\n\n\n100\n\n"},
        {"spaces and tabs around", "  123456 \t\r\n\t" + stored + "   \r\n  100  \r\n"},
        {"no last line end", "123456\r\n" + stored + "\r\n100"},
        {"trailing text ignored", "123456\n" + stored + "\n100\nmore words here\n"},
        {"balance stops at a letter", "123456\n" + stored + "\n100abc\n"},
    };
    for (const Row& r : rows) {
        folder_.write("123456.txt", r.content);
        ASSERT_TRUE(account::isAccountFileExist("123456")) << "row " << r.name;
        account a = load("123456.txt");
        EXPECT_EQ(a.getCardNum(), "123456") << "row " << r.name;
        EXPECT_EQ(a.getPassword(), stored) << "row " << r.name;
        EXPECT_EQ(a.queryMoney(), 100.0f) << "row " << r.name;
    }
}

TEST_F(AccountFile, BalanceNotationAndReadingBack) {
    struct Row {
        float memory;
        const char* line;
        float readBack;
    };
    const Row rows[] = {
        {0.0f, "0", 0.0f},
        {100.0f, "100", 100.0f},
        {0.5f, "0.5", 0.5f},
        {-20.0f, "-20", -20.0f},
        {1234.5678f, "1234.57", 1234.57f},
        {123456.0f, "123456", 123456.0f},
        {1234567.0f, "1.23457e+06", 1234570.0f},
        {999999.5f, "1e+06", 1000000.0f},
        {0.00001f, "1e-05", 0.00001f},
        {1000.125f, "1000.12", 1000.12f},
        {3.4028235e38f, "3.40282e+38", 3.40282e38f},
    };
    for (const Row& r : rows) {
        account a("777", "pw", r.memory);
        a.toFile("777.txt");
        AccountLines lines = splitAccountFile(folder_.read("777.txt"));
        EXPECT_TRUE(lines.crlf);
        EXPECT_EQ(lines.balance, r.line) << "balance " << r.memory;
        EXPECT_EQ(load("777.txt").queryMoney(), r.readBack) << "balance " << r.memory;
    }
}

TEST_F(AccountFile, BarePasswordIsHeldAndWrittenOnlyInStoredForm) {
    folder_.write("123456.txt", "123456\r\n1234\r\n50\r\n");
    account a = load("123456.txt");
    EXPECT_TRUE(a.checkPassword("1234"));
    for (const char* wrong : {"", "123", "12345", "1234 "}) EXPECT_FALSE(a.checkPassword(wrong)) << wrong;
    storedPassword::Parts parts;
    EXPECT_TRUE(storedPassword::parse(a.getPassword(), parts));
    EXPECT_EQ(parts.iterations, 600000u);

    a.toFile("123456.txt");
    AccountLines lines = splitAccountFile(folder_.read("123456.txt"));
    EXPECT_EQ(lines.password, a.getPassword());
    EXPECT_EQ(folder_.read("123456.txt").find("1234\r\n50"), std::string::npos);
    EXPECT_TRUE(load("123456.txt").checkPassword("1234"));
}

TEST_F(AccountFile, PasswordsWithSpacesAndEmptyOnesSurviveTheFile) {
    account a("42", "old", 1.0f);
    a.changePassword("new pass");
    a.toFile("42.txt");
    account b = load("42.txt");
    EXPECT_TRUE(b.checkPassword("new pass"));
    EXPECT_FALSE(b.checkPassword("newpass"));
    EXPECT_FALSE(b.checkPassword("old"));
    b.changePassword("");
    EXPECT_TRUE(b.checkPassword(""));
    EXPECT_FALSE(account().checkPassword("")) << "an empty stored password matches nothing";
}

TEST(AccountMoney, MinusMoneyTakesOnlyWhatIsCovered) {
    struct Row {
        float balance, amount;
        bool taken;
        float after;
    };
    const Row rows[] = {{10, 10, true, 0}, {10, 10.5f, false, 10}, {10, -5, true, 15}, {10, 0, true, 10}};
    for (const Row& r : rows) {
        account a;
        a.addMoney(r.balance);
        EXPECT_EQ(a.minusMoney(r.amount), r.taken) << r.balance << " - " << r.amount;
        EXPECT_EQ(a.queryMoney(), r.after) << r.balance << " - " << r.amount;
    }
    account big;
    big.addMoney(16777216.0f);
    big.addMoney(1.0f);
    EXPECT_EQ(big.queryMoney(), 16777216.0f) << "float arithmetic";
}

TEST_F(AccountFile, WhichNumbersHaveAnAccountFile) {
    const std::string good = "123456\r\n1234\r\n100\r\n";
    folder_.write("123456.txt", good);
    ASSERT_EQ(mkdir(folder_.file("dir.txt").c_str(), 0755), 0);
    folder_.write("short.txt", "short\r\n1234\r\n");
    folder_.write("empty.txt", "");
    folder_.write("letters.txt", "letters\r\n1234\r\nabc\r\n");
    folder_.write("huge.txt", "huge\r\n1234\r\n1e39\r\n");
    folder_.write("inf.txt", "inf\r\n1234\r\ninf\r\n");
    struct Row {
        const char* number;
        bool exists;
    };
    const Row rows[] = {
        {"123456", true}, {"654321", false}, {"dir", false},   {"../123456", false}, {"a\\b", false},
        {"c:x", false},   {"short", false},  {"empty", false}, {"letters", false},   {"huge", false},
        {"inf", false},
    };
    for (const Row& r : rows) {
        std::string number = r.number;
        EXPECT_EQ(account::isAccountFileExist(number), r.exists) << "number " << r.number;
        EXPECT_EQ(number, r.number);
    }
    EXPECT_EQ(folder_.read("short.txt"), "short\r\n1234\r\n") << "a garbled file is never rewritten";
}

TEST_F(AccountFile, CannotReadIsFatalWithItsTextOnStandardError) {
    const char* names[] = {"missing.txt", "../x.txt", "a:b.txt"};
    for (const char* name : names) {
        ChildResult r = runInChild([&] { load(name); });
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.err, kInputError) << name;
        EXPECT_EQ(r.out, "") << name;
    }
}

TEST_F(AccountFile, CannotWriteIsFatalAndLeavesTheTargetAsItWas) {
    ASSERT_EQ(mkdir(folder_.file("dir.txt").c_str(), 0755), 0);
    for (const char* name : {"dir.txt", "sub/x.txt", "a\\b.txt"}) {
        ChildResult r = runInChild([&] { account("1", "p", 1.0f).toFile(name); });
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_EQ(r.err, kOutputError) << name;
    }
    struct stat st;
    EXPECT_EQ(stat(folder_.file("dir.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(folder_.listing(), "dir.txt");
}

TEST_F(AccountFile, AWriteThatFailsHalfwayLeavesThePreviousFileWhole) {
    const std::string before = "123456\r\n1234\r\n100\r\n";
    folder_.write("123456.txt", before);
    account a("123456", "1234", 999.0f);
    // The file size limit makes the write itself fail after the open.
    ChildResult r = runInChild([&] { a.toFile("123456.txt"); },
                               [] {
                                   signal(SIGXFSZ, SIG_IGN);
                                   struct rlimit limit = {10, 10};
                                   setrlimit(RLIMIT_FSIZE, &limit);
                               });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, kOutputError);
    EXPECT_EQ(folder_.read("123456.txt"), before);
    EXPECT_EQ(folder_.listing(), "123456.txt");
}

TEST_F(AccountFile, TwoAccountsAreWrittenTogetherOrNotAtAll) {
    account from("111", "a", 40.0f), to("222", "b", 60.0f);
    account::toFiles(from, "111.txt", to, "222.txt");
    EXPECT_EQ(load("111.txt").queryMoney(), 40.0f);
    EXPECT_EQ(load("222.txt").queryMoney(), 60.0f);

    // The second file cannot be prepared: neither file changes.
    const std::string firstBefore = folder_.read("111.txt");
    ASSERT_EQ(mkdir(folder_.file("333.txt").c_str(), 0755), 0);
    ChildResult r = runInChild([&] { account::toFiles(account("111", "a", 1.0f), "111.txt", to, "333.txt"); });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, kOutputError);
    EXPECT_EQ(folder_.read("111.txt"), firstBefore);
    EXPECT_EQ(folder_.listing(), "111.txt 222.txt 333.txt");
}

TEST_F(AccountFile, StaleTemporaryFileIsReplacedAndNeverTakenForAnAccount) {
    folder_.write(".123456.txt.tmp", "123456\r\n1234\r\n5\r\n");
    EXPECT_FALSE(account::isAccountFileExist(".123456"));
    account("123456", "1234", 7.0f).toFile("123456.txt");
    EXPECT_EQ(folder_.listing(), "123456.txt");
    EXPECT_EQ(load("123456.txt").queryMoney(), 7.0f);
}

}  // namespace
