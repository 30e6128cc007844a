// The account record and its file: format, reading rules, balance notation,
// stored passwords, refusals and the fatal path, and writes that fail.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cmath>

#include "childRun.h"
#include "folder.h"
#include "function.h"
#include "storedPassword.h"
#include "workingFolder.h"

namespace {

// 打开输入文件错误! / 打开输出文件错误! in GBK, each with its line end.
const std::string kInputError = "\xb4\xf2\xbf\xaa\xca\xe4\xc8\xeb\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";
const std::string kOutputError = "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";

class AccountFile : public InScratchFolder {
protected:
    account load(const std::string& name) {
        account a;
        a.fromFile(name);
        return a;
    }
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
        {"balance with point and exponent", "123456\n" + stored + "\n1.00e2\n"},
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

TEST_F(AccountFile, OnlyAWholeStrictAccountFileIsAnAccount) {
    const std::string kSalt = "AAECAwQFBgcICQoLDA0ODw";
    const std::string kKey = "IkDqKiJ1SjxGEDVu+OTXrPJa8qw9LRGGbel6i3gSxSw";
    folder_.write("123456.txt", "123456\r\n1234\r\n100\r\n");
    ASSERT_EQ(mkdir(folder_.file("dir.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(folder_.file("fifo.txt").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", folder_.file("zero.txt").c_str()), 0);
    ASSERT_EQ(symlink("123456.txt", folder_.file("654321.txt").c_str()), 0);
    ASSERT_EQ(symlink("123456.txt", folder_.file("link.txt").c_str()), 0);
    struct Row {
        std::string number;
        std::string content;  // written as <number>.txt unless empty
        bool exists;
    };
    const Row rows[] = {
        {"123456", "", true},
        {"missing", "", false},
        {"dir", "", false},
        {"fifo", "", false},              // never blocks
        {"zero", "", false},              // a device behind a link
        {"654321", "", false},            // a link to a file of another number
        {"../123456", "", false},
        {"a\\b", "", false},
        {"c:x", "", false},
        {".hidden", ".hidden\r\n1234\r\n1\r\n", false},
        {std::string("12\0" "3", 4), "", false},
        {"short", "short\r\n1234\r\n", false},
        {"empty", "", false},
        {"four", "four\r\n12 34\r\n1000\r\n", false},  // a bare password with a space
        {"junk", "junk\r\n1234\r\n100\r\nmore\r\n", false},
        {"letters", "letters\r\n1234\r\nabc\r\n", false},
        {"suffix", "suffix\r\n1234\r\n100abc\r\n", false},
        {"hex", "hex\r\n1234\r\n0x10\r\n", false},
        {"precise", "precise\r\n1234\r\n1234567\r\n", false},
        {"huge", "huge\r\n1234\r\n1e39\r\n", false},
        {"tiny", "tiny\r\n1234\r\n1e-40\r\n", false},
        {"inf", "inf\r\n1234\r\ninf\r\n", false},
        {"other", "123456\r\n1234\r\n100\r\n", false},  // names another number
        {"big", "big\r\n1234\r\n100\r\n" + std::string(5000, ' '), false},
        {"negative", "negative\r\n1234\r\n-20\r\n", true},
        // Password lines that start like a stored form but are no sound one.
        {"count0", "count0\r\n$pbkdf2-sha256$i=0$" + kSalt + "$" + kKey + "\r\n1\r\n", false},
        {"base64", "base64\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$" + kKey + "!\r\n1\r\n", false},
        {"shortkey", "shortkey\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$IkDqKiJ1SjxGEDVu+OTX\r\n1\r\n", false},
        {"shortsalt", "shortsalt\r\n$pbkdf2-sha256$i=1000$AAECAwQFBg$" + kKey + "\r\n1\r\n", false},
        {"sha512", "sha512\r\n$pbkdf2-sha512$i=1000$" + kSalt + "$" + kKey + "\r\n1\r\n", false},
        {"cut", "cut\r\n$pbkdf2-sha256$i=1000$\r\n1\r\n", false},
        {"sound", "sound\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$" + kKey + "\r\n1\r\n", true},
        {"dollar", "dollar\r\n$ecret\r\n1\r\n", true},  // a bare password that starts with "$"
        {std::string(200, '7'), std::string(200, '7') + "\r\n1234\r\n1\r\n", true},
        {std::string(201, '8'), std::string(201, '8') + "\r\n1234\r\n1\r\n", false},
    };
    for (const Row& r : rows) {
        if (!r.content.empty()) folder_.write(std::string(r.number) + ".txt", r.content);
        if (std::string(r.number) == "empty") folder_.write("empty.txt", "");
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
    for (const char* name : {"dir.txt", "sub/x.txt", "a\\b.txt", "c:x.txt", ".hidden.txt", "notatxt"}) {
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

TEST_F(AccountFile, ATemporaryFileIsNeverTakenForAnAccount) {
    folder_.write(".123456.txt.tmp", "123456\r\n1234\r\n5\r\n");
    EXPECT_FALSE(account::isAccountFileExist(".123456"));
    EXPECT_FALSE(account::isAccountFileExist(".123456.txt"));
    account("123456", "1234", 7.0f).toFile("123456.txt");
    EXPECT_EQ(load("123456.txt").queryMoney(), 7.0f);
}

}  // namespace
