// Account files as the programs read and write them (accountFile.h and the
// bank's postings): format, the strict reading rules and their bounds, the
// balance notation, stored passwords, the fatal paths and writes that fail.
// The account record's own file operations get one test of their agreement.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>

#include "accountFile.h"
#include "folderEngine.h"
#include "childRun.h"
#include "folder.h"
#include "function.h"
#include "storedPassword.h"
#include "workingFolder.h"

namespace {

// 打开输入文件错误! / 打开输出文件错误! in GBK, each with its line end.
const std::string kInputError = "\xb4\xf2\xbf\xaa\xca\xe4\xc8\xeb\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";
const std::string kOutputError = "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";

// Parses a literal for the tables below. The number carries its own sign, as the "-20" row shows,
// so the separate flag is dropped. An inexact literal fails the test but does not stop it, since
// ASSERT cannot stand in a function that returns a value.
decimal::Number number(const char* word) {
    decimal::Number n;
    bool negative = false;
    EXPECT_EQ(decimal::parse(word, n, negative), decimal::Parsed::exact) << word;
    return n;
}

// The tests run inside the scratch folder, so bare names such as "123456.txt" and folder_ reach
// the same files.
class AccountFile : public InScratchFolder {
protected:
    // The account of the card in the machine, as a right password leaves it.
    accountFile::Record loggedIn(const std::string& cardNum) {
        accountFile::Record a;
        // Works only on files whose password is "1234", bare or stored. With a bare one the login
        // also rewrites the file, and the record then holds the new stored form.
        EXPECT_EQ(bank::FolderEngine().tryPassword(cardNum, "1234", 0, a), bank::Try::right) << cardNum;
        return a;
    }
};

TEST_F(AccountFile, CardReturnWritesExactlyThreeCrlfLinesOverALongerFile) {
    const std::string stored = storedPassword::make("1234", "0123456789abcdef", 1000);
    // The 400 spaces make the old file longer than the new one: writing over it without cutting it
    // would leave a tail after the third line.
    folder_.write("123456.txt", "\n\n  123456  \n\n" + stored + "\n" + std::string(400, ' ') + "\n100\n\n\n");
    accountFile::Record a = loggedIn("123456");
    bank::FolderEngine().returnCard(a);
    // The stored form comes back byte for byte, count 1000 included, so neither the login nor the
    // return derives it anew at the 600000 a fresh one gets.
    EXPECT_EQ(folder_.read("123456.txt"), "123456\r\n" + stored + "\r\n100\r\n");
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt") << "a temporary file stayed behind";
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
        accountFile::Record record;
        ASSERT_EQ(accountFile::read("123456", record), accountFile::Problem::none) << "row " << r.name;
        EXPECT_EQ(record.cardNum, "123456") << "row " << r.name;
        EXPECT_EQ(record.password, stored) << "row " << r.name;
        EXPECT_EQ(decimal::text(record.balance), "100") << "row " << r.name;
    }
}

TEST(AccountFileContent, BalanceNotationAndReadingBack) {
    struct Row {
        const char* balance;
        const char* line;
    };
    // The expected lines have the shape of printf's %g at its default six digits: 123456 stays
    // plain, 1234570 has exponent 6 and becomes 1.23457e+06, and 0.00001 has exponent -5 and
    // becomes 1e-05.
    const Row rows[] = {
        {"0", "0"},
        {"100", "100"},
        {"0.5", "0.5"},
        {"-20", "-20"},
        {"1234.57", "1234.57"},
        {"123456", "123456"},
        {"1234570", "1.23457e+06"},
        {"1000000", "1e+06"},
        {"0.00001", "1e-05"},
        {"1000.12", "1000.12"},
        {"3.40282e+38", "3.40282e+38"},
        {"1e2", "100"},
    };
    for (const Row& r : rows) {
        accountFile::Record record{"777", "pw", number(r.balance)};
        const std::string content = accountFile::content(record);
        const AccountLines lines = splitAccountFile(content);
        EXPECT_TRUE(lines.crlf) << "balance " << r.balance;
        EXPECT_EQ(lines.balance, r.line) << "balance " << r.balance;
        accountFile::Record back;
        ASSERT_EQ(accountFile::parse("777", content, back), accountFile::Problem::none) << "balance " << r.balance;
        EXPECT_EQ(decimal::compare(back.balance, record.balance), 0) << "balance " << r.balance;
    }
}

TEST_F(AccountFile, ABarePasswordIsReplacedByItsStoredFormAtTheLogin) {
    folder_.write("123456.txt", "123456\r\n1234\r\n50\r\n");
    accountFile::Record a = loggedIn("123456");
    const AccountLines lines = splitAccountFile(folder_.read("123456.txt"));
    storedPassword::Parts parts;
    ASSERT_TRUE(storedPassword::parse(lines.password, parts)) << lines.password;
    EXPECT_EQ(parts.iterations, 600000u);
    EXPECT_TRUE(storedPassword::verify(lines.password, "1234"));
    // Replacing the password line rewrites the file, so the balance has to be carried over
    // unchanged.
    EXPECT_EQ(lines.balance, "50");
    EXPECT_EQ(a.password, lines.password) << "the machine holds what the file holds";
    EXPECT_EQ(bank::FolderEngine().tryPassword("123456", "1234", 0, a), bank::Try::right) << "the stored form takes the password";
}

TEST_F(AccountFile, PasswordsWithSpacesAndEmptyOnesSurviveTheFile) {
    folder_.writeAccount("42", "1234", "1");
    accountFile::Record a = loggedIn("42");
    // A bare password with a space would split into two words and spoil the file, as the "four"
    // row further down shows. This one survives because changePassword writes a stored form, which
    // has no white space.
    bank::FolderEngine().changePassword(a, "new pass");
    accountFile::Record b;
    EXPECT_EQ(bank::FolderEngine().tryPassword("42", "new pass", 0, b), bank::Try::right);
    EXPECT_EQ(bank::FolderEngine().tryPassword("42", "newpass", 0, b), bank::Try::wrong);
    EXPECT_EQ(bank::FolderEngine().tryPassword("42", "1234", 0, b), bank::Try::wrong);
    // An empty bare password would leave only two words in the file; its stored form is a word
    // like any other.
    bank::FolderEngine().changePassword(a, "");
    EXPECT_EQ(bank::FolderEngine().tryPassword("42", "", 0, b), bank::Try::right);
    EXPECT_EQ(splitAccountFile(folder_.read("42.txt")).balance, "1");
    EXPECT_FALSE(account().checkPassword("")) << "an empty stored password matches nothing";
}

TEST_F(AccountFile, AWithdrawalTakesOnlyWhatTheFileCovers) {
    struct Row {
        const char* balance;
        const char* amount;
        bank::Outcome outcome;
        const char* after;
    };
    // The first two rows sit on either side of the limit: a withdrawal equal to the balance passes
    // and leaves 0, while 10.5 is refused and leaves the file at 10. An amount of 0 counts as
    // done.
    const Row rows[] = {
        {"10", "10", bank::Outcome::done, "0"},
        {"10", "10.5", bank::Outcome::notCovered, "10"},
        {"10", "0", bank::Outcome::done, "10"},
        {"0.3", "0.1", bank::Outcome::done, "0.2"},
    };
    for (const Row& r : rows) {
        folder_.writeAccount("123456", "1234", r.balance);
        accountFile::Record a = loggedIn("123456");
        EXPECT_EQ(bank::FolderEngine().withdraw(a, number(r.amount)), r.outcome) << r.balance << " - " << r.amount;
        EXPECT_EQ(splitAccountFile(folder_.read("123456.txt")).balance, r.after) << r.balance << " - " << r.amount;
    }
}

TEST_F(AccountFile, OnlyAWholeStrictAccountFileIsAnAccount) {
    // Unpadded base64: 22 characters give 16 bytes of salt and 43 give 32 bytes of key. The
    // shortsalt row's 10 characters give only 7 bytes and the shortkey row's 20 only 15.
    const std::string kSalt = "AAECAwQFBgcICQoLDA0ODw";
    const std::string kKey = "IkDqKiJ1SjxGEDVu+OTXrPJa8qw9LRGGbel6i3gSxSw";
    folder_.write("123456.txt", "123456\r\n1234\r\n100\r\n");
    ASSERT_EQ(mkdir(folder_.file("dir.txt").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(folder_.file("fifo.txt").c_str(), 0644), 0);
    // /dev/zero never ends, so a reader that simply read up to the end of the file would not come
    // back.
    ASSERT_EQ(symlink("/dev/zero", folder_.file("zero.txt").c_str()), 0);
    ASSERT_EQ(symlink("123456.txt", folder_.file("654321.txt").c_str()), 0);
    // A file of exactly 4 KiB, and one byte more.
    const std::string bound = "bound\r\n1234\r\n1\r\n";
    // bound is 16 bytes, so 4080 spaces bring it to 4096. The bound1 row adds the same 4080 to a
    // text one byte longer and lands on 4097.
    const std::string bound4096 = bound + std::string(4096 - bound.size(), ' ');
    using P = accountFile::Problem;
    struct Row {
        std::string number;
        std::string content;  // written as <number>.txt unless empty
        P problem;
    };
    // Rows with empty content use the files made above, or need none. The balance rows probe the
    // bounds: 1234567 has seven significant digits, 1e39 exceeds the largest float (about 3.4e38)
    // and 1e-40 lies below the smallest normal one (about 1.2e-38). A number of 200 characters
    // passes, one of 201 does not.
    const Row rows[] = {
        {"123456", "", P::none},
        {"missing", "", P::missing},
        {"dir", "", P::notRegular},
        {"fifo", "", P::notRegular},      // never blocks
        {"zero", "", P::notRegular},      // a device behind a link
        {"654321", "", P::numberDiffers},  // a link to a file of another number
        {"../123456", "", P::unsafeNumber},
        {"a\\b", "", P::unsafeNumber},
        {"c:x", "", P::unsafeNumber},
        {".hidden", "", P::unsafeNumber},
        {".123456", "", P::unsafeNumber},  // a temporary file's name
        {std::string("12\0" "3", 4), "", P::unsafeNumber},
        {"short", "short\r\n1234\r\n", P::wordCount},
        {"four", "four\r\n12 34\r\n1000\r\n", P::wordCount},  // a bare password with a space
        {"junk", "junk\r\n1234\r\n100\r\nmore\r\n", P::wordCount},
        {"letters", "letters\r\n1234\r\nabc\r\n", P::badBalance},
        {"suffix", "suffix\r\n1234\r\n100abc\r\n", P::badBalance},
        {"hex", "hex\r\n1234\r\n0x10\r\n", P::badBalance},
        {"precise", "precise\r\n1234\r\n1234567\r\n", P::badBalance},
        {"huge", "huge\r\n1234\r\n1e39\r\n", P::badBalance},
        {"tiny", "tiny\r\n1234\r\n1e-40\r\n", P::badBalance},
        {"inf", "inf\r\n1234\r\ninf\r\n", P::badBalance},
        {"other", "123456\r\n1234\r\n100\r\n", P::numberDiffers},
        {"bound", bound4096, P::none},
        {"bound1", "bound1\r\n1234\r\n1\r\n" + std::string(4096 - bound.size(), ' '), P::tooLarge},
        {"negative", "negative\r\n1234\r\n-20\r\n", P::none},
        {std::string(200, '7'), std::string(200, '7') + "\r\n1234\r\n1\r\n", P::none},
        {std::string(201, '8'), std::string(201, '8') + "\r\n1234\r\n1\r\n", P::unsafeNumber},
        // Password lines that start like a stored form but are no sound one.
        {"count0", "count0\r\n$pbkdf2-sha256$i=0$" + kSalt + "$" + kKey + "\r\n1\r\n", P::badStoredForm},
        {"base64", "base64\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$" + kKey + "!\r\n1\r\n", P::badStoredForm},
        {"shortkey", "shortkey\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$IkDqKiJ1SjxGEDVu+OTX\r\n1\r\n", P::badStoredForm},
        {"shortsalt", "shortsalt\r\n$pbkdf2-sha256$i=1000$AAECAwQFBg$" + kKey + "\r\n1\r\n", P::badStoredForm},
        {"sha512", "sha512\r\n$pbkdf2-sha512$i=1000$" + kSalt + "$" + kKey + "\r\n1\r\n", P::badStoredForm},
        {"cut", "cut\r\n$pbkdf2-sha256$i=1000$\r\n1\r\n", P::badStoredForm},
        {"sound", "sound\r\n$pbkdf2-sha256$i=1000$" + kSalt + "$" + kKey + "\r\n1\r\n", P::none},
        {"dollar", "dollar\r\n$ecret\r\n1\r\n", P::none},  // a bare password that starts with "$"
    };
    for (const Row& r : rows) {
        if (!r.content.empty()) folder_.write(r.number + ".txt", r.content);
        accountFile::Record record;
        EXPECT_EQ(static_cast<int>(accountFile::read(r.number, record)), static_cast<int>(r.problem))
            << "number " << r.number.substr(0, 20) << " (" << r.content.size() << " bytes)";
        // The card must open exactly when the strict reader finds no problem, so the bank and the
        // reader cannot disagree about a file.
        EXPECT_EQ(bank::FolderEngine().openCard(r.number) == bank::CardState::ok, r.problem == P::none)
            << "number " << r.number.substr(0, 20);
    }
    // An empty file cannot be a table row, because empty content there means that nothing is
    // written.
    folder_.write("empty.txt", "");
    accountFile::Record record;
    EXPECT_EQ(accountFile::read("empty", record), P::wordCount);
    EXPECT_EQ(folder_.read("short.txt"), "short\r\n1234\r\n") << "a garbled file is never rewritten";
}

TEST_F(AccountFile, AnAccountThatWentAwayIsFatalWithItsTextOnStandardError) {
    struct Row {
        const char* name;
        void (*spoil)();
    };
    const Row rows[] = {
        {"removed", [] { unlink("123456.txt"); }},
        {"garbled", [] { std::ofstream("123456.txt", std::ios::trunc) << "123456\r\n"; }},
        {"a folder now",
         [] {
             // The file has to go first: mkdir fails on a name that exists.
             unlink("123456.txt");
             mkdir("123456.txt", 0755);
         }},
    };
    for (const Row& r : rows) {
        folder_.writeAccount("123456", "1234", "100");
        accountFile::Record a = loggedIn("123456");
        // refresh ends the process on such a file, so it runs in a child whose exit code and
        // output can be checked. The login above comes before the spoiling, so the failure belongs
        // to refresh.
        ChildResult result = runInChild([&] {
            r.spoil();
            bank::FolderEngine().refresh(a);
        });
        EXPECT_EQ(result.exitCode, 1) << r.name;
        EXPECT_EQ(result.err, kInputError) << r.name;
        EXPECT_EQ(result.out, "") << r.name;
        // Removes the folder the last row leaves behind; in the other rows the name is missing or
        // a plain file, and the call fails without effect.
        rmdir("123456.txt");
    }
}

TEST_F(AccountFile, AWriteThatFailsHalfwayLeavesThePreviousFileWhole) {
    folder_.writeAccount("123456", "1234", "100");
    // Taken before the login, so the comparison at the end also shows that logging in left this
    // file alone.
    const std::string before = folder_.read("123456.txt");
    accountFile::Record a = loggedIn("123456");
    // The file size limit makes the write itself fail after the open.
    ChildResult r = runInChild([&] { bank::FolderEngine().deposit(a, number("899")); },
                               [] {
                                   // Past the limit, SIGXFSZ would by default kill the process.
                                   // Ignored, it lets write return an error, and the bank's own
                                   // failure path runs.
                                   signal(SIGXFSZ, SIG_IGN);
                                   // "123456\r\n" takes 8 bytes, so a limit of 10 cuts the write
                                   // off two bytes into the password line.
                                   struct rlimit limit = {10, 10};
                                   setrlimit(RLIMIT_FSIZE, &limit);
                               });
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, kOutputError);
    EXPECT_EQ(folder_.read("123456.txt"), before);
    EXPECT_EQ(folder_.listing(), ".atm-bank.lock .atm-temp/ 123456.txt");
}

// The record's toFile, fromFile and isAccountFileExist, which no program
// calls, keep the rules of accountFile.h.
TEST_F(AccountFile, TheRecordsOwnFileOperationsKeepTheSameRules) {
    account("123456", "1234", 100.0f).toFile("123456.txt");
    accountFile::Record record;
    ASSERT_EQ(accountFile::read("123456", record), accountFile::Problem::none);
    // Writing out the record just read gives the same bytes, so toFile keeps the notation and line
    // ends of accountFile::content.
    EXPECT_EQ(folder_.read("123456.txt"), accountFile::content(record));
    EXPECT_TRUE(storedPassword::verify(record.password, "1234"));
    account a;
    a.fromFile("123456.txt");
    EXPECT_EQ(a.getPassword(), record.password);
    EXPECT_EQ(a.queryMoney(), 100.0f);
    EXPECT_TRUE(account::isAccountFileExist("123456"));
    folder_.write("777.txt", "777\r\n1234\r\n1234567\r\n");
    EXPECT_FALSE(account::isAccountFileExist("777")) << "seven digits";
    // Taking the exact balance is allowed and leaves 0; the next 0.5 is refused and changes
    // nothing.
    EXPECT_TRUE(a.minusMoney(100.0f));
    EXPECT_FALSE(a.minusMoney(0.5f));
    EXPECT_EQ(a.queryMoney(), 0.0f);
}

}  // namespace
