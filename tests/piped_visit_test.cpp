// Visits scripted through a pipe, the end of input at every kind of prompt,
// and the fatal path as a program meets it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "childRun.h"
#include "visit.h"

namespace {

// 已成功存入：50 and 打开输出文件错误! as GBK bytes.
const std::string kDeposited50Gbk = "    \xd2\xd1\xb3\xc9\xb9\xa6\xb4\xe6\xc8\xeb\xa3\xba" "50\n";
const std::string kOutputErrorGbk = "\xb4\xf2\xbf\xaa\xca\xe4\xb3\xf6\xce\xc4\xbc\xfe\xb4\xed\xce\xf3!\n";

class Piped : public Visit {
protected:
    ChildResult script(const std::string& input, const std::string& locale = "") {
        std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
        if (!locale.empty()) env.push_back("LC_ALL=" + locale);
        return runProgram(ATM_FAST_PROGRAM, folder_.path(), input, env);
    }
};

TEST_F(Piped, WholeVisitFromAScriptEndsWithStatusZero) {
    ChildResult r = script("123456\n1234\r1\n50\n6\n", "zh_CN.GBK");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(balanceIn("123456"), "150");
    EXPECT_NE(r.out.find(kDeposited50Gbk), std::string::npos) << "GBK bytes go out unchanged";
    EXPECT_EQ(r.out.find("\x1b["), std::string::npos) << "no terminal sequences into a pipe";
    EXPECT_EQ(r.out.substr(0, 2), "\f\n") << "clearing writes a form feed";
    EXPECT_EQ(r.out.substr(r.out.size() - 1), "\n");
}

TEST_F(Piped, WindowsLineEndsInTheScriptWorkToo) {
    ChildResult r = script("123456\r\n1234\r\n2\r\n40\r\n6\r\n", "C.UTF-8");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(balanceIn("123456"), "60");
    EXPECT_NE(r.out.find("    已成功取出：40\n"), std::string::npos);
    EXPECT_EQ(r.out.find(screenText::kWrongPassword), std::string::npos) << "a line end used up a password try";
    // A password change in the same style: each entry ends at its CR LF.
    r = script("123456\r\n1234\r\n5\r\n1234\r\nnew\r\nnew\r\n6\r\n", "C.UTF-8");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.find(screenText::kWrongPassword), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(screenText::kPasswordsDiffer), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(screenText::kPasswordChanged), std::string::npos) << r.out;
}

TEST_F(Piped, EndOfInputAnywhereEndsCleanlyWithNothingUnconfirmedWritten) {
    const std::string before = folder_.read("123456.txt");
    const char* scripts[] = {
        "",                                // at the account number
        "999\n",                           // after a refused number
        "123456\n12",                      // inside the password
        "123456\n1234\r",                  // at the menu
        "123456\n1234\r1\n",               // at the deposit amount
        "123456\n1234\r2\n",               // at the withdrawal amount
        "123456\n1234\r4\n",               // at the target number
        "123456\n1234\r4\n901120\n",       // at the transfer amount
        "123456\n1234\r5\n1234\rnew\r",    // between the two new passwords
        "123456\n1234\r1 abc",             // after a refused amount
    };
    for (const char* input : scripts) {
        ChildResult r = script(input);
        EXPECT_EQ(r.exitCode, 0) << "script '" << input << "'";
        EXPECT_EQ(r.out.substr(r.out.size() - 1), "\n") << "script '" << input << "'";
        EXPECT_EQ(folder_.read("123456.txt"), before) << "script '" << input << "'";
    }
}

TEST_F(Piped, APostingThatCannotWriteIsFatalWithoutAWaitOrAConfirmation) {
    const std::string before = folder_.read("123456.txt");
    struct Row {
        const char* script;
        const char* confirmation;  // GBK bytes that must not be shown
    };
    const Row rows[] = {
        {"123456\n1234\r6\n", "\xbf\xa8\xd2\xd1\xb5\xaf\xb3\xf6"},             // 卡已弹出
        {"123456\n1234\r1\n50\n", "\xd2\xd1\xb3\xc9\xb9\xa6\xb4\xe6\xc8\xeb"},  // 已成功存入
        {"123456\n1234\r2\n50\n", "\xd2\xd1\xb3\xc9\xb9\xa6\xc8\xa1\xb3\xf6"},  // 已成功取出
        {"123456\n1234\r4\n901120\n50\n", "\xd7\xaa\xd5\xcb\xb3\xc9\xb9\xa6"},  // 转账成功
    };
    for (const Row& row : rows) {
        ChildResult r = runCommand(writeLimited(ATM_FAST_PROGRAM), folder_.path(), row.script,
                                   {"PATH=/usr/bin:/bin", "LC_ALL=zh_CN.GBK"});
        EXPECT_EQ(r.exitCode, 1) << row.script;
        EXPECT_EQ(r.err, kOutputErrorGbk) << row.script;
        EXPECT_EQ(r.out.find(row.confirmation), std::string::npos) << "confirmed what is not in the file: " << row.script;
        EXPECT_EQ(folder_.read("123456.txt"), before) << row.script;
        EXPECT_EQ(balanceIn("901120"), "50") << row.script;
    }
}

// The screen is part of the posting: a machine whose standard output is
// closed, a full device, or fills up midway stops before its next posting
// with a non-zero status and the screen error on standard error; a
// confirmation that could not be shown may stand posted, no further one.
TEST_F(Piped, AMachineThatCannotShowItsScreenStopsBeforeTheNextPosting) {
    std::string script = "123456\n1234\r";
    for (int i = 0; i < 40; ++i) script += "1\n50\n";
    script += "6\n";
    const std::string shownFile = folder_.file("screen.out");
    struct Row {
        const char* name;
        std::string redirect;
    };
    const Row rows[] = {
        {"closed", "exec >&-; "},
        {"a full device", "exec >/dev/full; "},
        {"filling up midway", "ulimit -f 2; trap '' XFSZ; exec >" + shownFile + "; "},
    };
    for (const Row& row : rows) {
        folder_.write("123456.txt", "123456\r\n1234\r\n100\r\n");
        unlink(shownFile.c_str());
        ChildResult r = runCommand({"/bin/bash", "-c", row.redirect + "exec " + ATM_FAST_PROGRAM}, folder_.path(), script,
                                   {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
        EXPECT_EQ(r.exitCode, 1) << row.name;
        EXPECT_EQ(r.err, "屏幕无法显示，机器停止！\n") << row.name;
        const std::string shown = folder_.read("screen.out");
        int confirmed = 0;
        for (std::size_t at = shown.find("已成功存入"); at != std::string::npos; at = shown.find("已成功存入", at + 1)) ++confirmed;
        const int posted = (std::stoi(balanceIn("123456")) - 100) / 50;
        EXPECT_LE(posted, confirmed + 1) << row.name << ": postings made after the screen failed";
        EXPECT_GE(posted, confirmed) << row.name;
        EXPECT_LT(posted, 40) << row.name;
    }
    unlink(shownFile.c_str());
}

// An account file that is a symbolic link (to the file of its own number
// elsewhere) is refused, named, by any posting that would write it: it is
// never replaced by a copy that leaves the file it names behind.
TEST_F(Piped, AnAccountFileThatIsALinkIsRefusedNamedAndNeverReplacedByACopy) {
    ASSERT_EQ(mkdir(folder_.file("real").c_str(), 0700), 0);
    const std::string before = folder_.read("123456.txt");
    ASSERT_EQ(rename(folder_.file("123456.txt").c_str(), folder_.file("real/123456.txt").c_str()), 0);
    ASSERT_EQ(symlink("real/123456.txt", folder_.file("123456.txt").c_str()), 0);
    const std::string target = folder_.read("901120.txt");
    for (const char* visit : {"123456\n1234\r1\n50\n", "123456\n1234\r6\n", "123456\n1234\r4\n901120\n50\n",
                              "901120\n8888\r4\n123456\n50\n"}) {
        ChildResult r = script(visit, "C.UTF-8");
        EXPECT_EQ(r.exitCode, 1) << visit;
        EXPECT_EQ(r.err, "银行文件无法使用：123456.txt\n") << visit;
        struct stat info;
        ASSERT_EQ(lstat(folder_.file("123456.txt").c_str(), &info), 0) << visit;
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << visit << ": the link was replaced by a copy";
        EXPECT_EQ(folder_.read("real/123456.txt"), before) << visit;
        EXPECT_EQ(folder_.read("901120.txt"), target) << visit;
    }
}

// A read-only account file is never replaced, whichever posting reaches it,
// with the machine run as an unprivileged user (the suite runs as root,
// which passes every permission check): the fatal path, no confirmation,
// both files as they were and no temporary file left.
TEST_F(Piped, AReadOnlyAccountFileIsNeverOverwritten) {
    std::vector<std::string> command = {ATM_FAST_PROGRAM};
    if (geteuid() == 0) {
        // As nobody, in a folder nobody owns.
        command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", ATM_FAST_PROGRAM};
        ASSERT_EQ(chown(folder_.path().c_str(), 65534, 65534), 0);
    }
    struct Row {
        const char* readOnly;
        const char* script;
        const char* confirmation;  // GBK bytes that must not be shown
    };
    const Row rows[] = {
        {"123456.txt", "123456\n1234\r1\n50\n", "\xd2\xd1\xb3\xc9\xb9\xa6\xb4\xe6\xc8\xeb"},   // 已成功存入
        {"123456.txt", "123456\n1234\r2\n50\n", "\xd2\xd1\xb3\xc9\xb9\xa6\xc8\xa1\xb3\xf6"},   // 已成功取出
        {"123456.txt", "123456\n1234\r5\n1234\rnew\rnew\r", "\xc3\xdc\xc2\xeb\xd0\xde\xb8\xc4\xb3\xc9\xb9\xa6"},  // 密码修改成功
        {"123456.txt", "123456\n1234\r6\n", "\xbf\xa8\xd2\xd1\xb5\xaf\xb3\xf6"},               // 卡已弹出
        {"123456.txt", "123456\n1234\r4\n901120\n50\n", "\xd7\xaa\xd5\xcb\xb3\xc9\xb9\xa6"},   // 转账成功
        {"901120.txt", "123456\n1234\r4\n901120\n50\n", "\xd7\xaa\xd5\xcb\xb3\xc9\xb9\xa6"},   // 转账成功
    };
    for (const Row& row : rows) {
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        for (const char* name : {"123456.txt", "901120.txt"}) {
            if (geteuid() == 0) {
                ASSERT_EQ(chown(folder_.file(name).c_str(), 65534, 65534), 0);
            }
            ASSERT_EQ(chmod(folder_.file(name).c_str(), std::string(name) == row.readOnly ? 0444 : 0644), 0);
        }
        const std::string before123456 = folder_.read("123456.txt"), before901120 = folder_.read("901120.txt");
        const std::string where = std::string(row.readOnly) + " read-only: " + row.script;
        ChildResult r = runCommand(command, folder_.path(), row.script, {"PATH=/usr/bin:/bin", "LC_ALL=zh_CN.GBK"});
        EXPECT_EQ(r.exitCode, 1) << where;
        EXPECT_EQ(r.err, kOutputErrorGbk) << where;
        EXPECT_EQ(r.out.find(row.confirmation), std::string::npos) << "confirmed what is not in the file: " << where;
        EXPECT_EQ(folder_.read("123456.txt"), before123456) << where;
        EXPECT_EQ(folder_.read("901120.txt"), before901120) << where;
        EXPECT_EQ(folder_.listing().find(".tmp"), std::string::npos) << where << ": " << folder_.listing();
    }
}

// The wait is said on the screen, in the language of the screens.
TEST_F(Visit, FatalPathWaitsForAKeyAtTheTerminal) {
    struct Row {
        const char* locale;
        const char* fatal;
        const char* waiting;
    };
    const Row rows[] = {
        {"LC_ALL=C.UTF-8", "打开输出文件错误!\n", "按任意键退出……\n"},
        {"LC_ALL=en_US.UTF-8", "Error opening output file!\n", "Press any key to exit...\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        run_.reset(new TerminalRun(writeLimited(ATM_FAST_PROGRAM), folder_.path(),
                                   {"PATH=/usr/bin:/bin", "TERM=xterm", row.locale}, false));
        failed_ = false;
        enter("123456");
        ASSERT_TRUE(terminal().waitForKeyMode());
        terminal().type("1234\r");
        enter("6");
        see(std::string(row.fatal) + row.waiting);
        ASSERT_TRUE(terminal().waitForKeyMode());
        EXPECT_EQ(terminal().waitExit(300), -1) << "ended without waiting for a key";
        terminal().type("x");
        int status = terminal().waitExit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_TRUE(terminal().settings().c_lflag & ECHO);
    }
}

}  // namespace
