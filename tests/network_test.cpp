// The database engine under the faults a network brings, through a small TCP
// proxy in front of the throwaway cluster: replies lost after the server
// committed, a connection frozen while it holds an account's lock, a server
// that does not come back after a lost COMMIT reply; and a bank of an older
// schema migrated in place.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "ledger.h"
#include "pgBouncer.h"
#include "pgCluster.h"
#include "screenText.h"
#include "skipOrFail.h"
#include "tcpProxy.h"
#include "terminal.h"
#include "testBank.h"

namespace {

using screenText::kWrongPassword;
using screenText::kConfiscated;
using screenText::kCardKept;
using screenText::kBusy;
using screenText::kRetired;
using screenText::kUnresolved;

// The shell command that runs SQL on the database of `address` with psql.
std::string psqlCommand(const std::string& address, const std::string& sql) {
    const std::size_t at = address.find("@/"), query = address.find('?');
    const std::string name = address.substr(at + 2, query - at - 2);
    return PgCluster::shared()->clientProgram("psql") + " -X -q -t -A -v ON_ERROR_STOP=1 -h " +
           PgCluster::shared()->folder() + " -U atm -d " + name + " 2>&1 <<'SQL'\n" + sql + "\nSQL\n";
}

// Runs SQL on the database of `address` with psql; its output.
std::string psql(const std::string& address, const std::string& sql) {
    std::string output;
    const std::string command = psqlCommand(address, sql);
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    if (pipe) pclose(pipe);
    return output;
}

// Whether the count SQL asks for comes to `wanted` within a few seconds.
// Bounded by the clock, not by a count of polls: a psql takes longer on a
// busy machine, and some states come only after the engine's 5 s lock
// timeout.
bool countComes(const std::string& address, const std::string& sql, const std::string& wanted = "1") {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (psql(address, sql) == wanted + "\n") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return psql(address, sql) == wanted + "\n";
}

// Runs `sql` in a transaction of another session that then stays open, on a
// thread of its own, until releaseHeld(): the rows it locked stay locked. Not
// through a stream: a stream read for long would hold up the flush of every
// stream that starting a program does.
std::thread holdIn(const std::string& address, const std::string& sql) {
    return std::thread([address, sql] {
        const std::string hold = "BEGIN; " + sql + "; SELECT pg_sleep(60); COMMIT;";
        if (std::system((psqlCommand(address, hold) + " >/dev/null").c_str()) == -1) return;
    });
}

// Holds the row of account `number` locked from another session.
std::thread holdAccount(const std::string& address, const std::string& number) {
    return holdIn(address, "SELECT FROM atm_accounts WHERE number = '" + number + "' FOR UPDATE");
}

const char kHolding[] = "SELECT count(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep';";
const char kMachineWaits[] = "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm' AND wait_event_type = 'Lock';";

void releaseHeld(const std::string& address, std::thread& holder) {
    psql(address, "SELECT pg_cancel_backend(pid) FROM pg_stat_activity WHERE wait_event = 'PgSleep';");
    holder.join();
}

// A database bank of three accounts (123456: 1234, 100; 901120: 8888, 50;
// 158100: abc, 0), and a proxy in front of its server; `viaProxy` is the
// bank reached through the proxy, `bank_` directly.
class Network : public ::testing::Test {
protected:
    void SetUp() override {
        folder_.writeAccount("123456", "1234", "100");
        folder_.writeAccount("901120", "8888", "50");
        folder_.writeAccount("158100", "abc", "0");
        std::string why;
        ASSERT_TRUE(bank_.open(kEngines[1], folder_, why)) << why;
        ASSERT_TRUE(proxy_.start(PgCluster::shared()->folder() + "/.s.PGSQL.5432"));
        const std::string& address = bank_.address();
        const std::size_t at = address.find("@/"), query = address.find('?');
        viaProxy_ = bank_;
        viaProxy_.setAddress("postgresql://atm:SeCrEt-77@127.0.0.1:" + std::to_string(proxy_.port()) + "/" +
                             address.substr(at + 2, query - at - 2));
    }

    // Waits (20 s at most) until the proxy has cut a connection.
    void awaitCut() {
        for (int i = 0; i < 400 && proxy_.cuts() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    ScratchFolder folder_;
    TestBank bank_, viaProxy_;
    TcpProxy proxy_;
};

// A write whose reply is lost after the server committed it is found again by
// its id when the machine or the tool reconnects: it counts once, and the
// answer is the one the committed write earned.
TEST_F(Network, ALostReplyIsResolvedByTheWritesId) {
    {
        SCOPED_TRACE("a wrong try: the verdict's COMMIT (after the slot's) is cut");
        proxy_.cutAtCommit(2);
        EXPECT_TRUE(has(viaProxy_.machine("123456\nwrong1\n").out, kWrongPassword));
        EXPECT_EQ(proxy_.cuts(), 1);
        const ChildResult second = bank_.machine("123456\nwrong2\n");
        EXPECT_TRUE(has(second.out, kWrongPassword) && !has(second.out, kConfiscated)) << "counted twice\n" << second.out;
    }
    {
        SCOPED_TRACE("open");
        proxy_.cutAtCommit(1);
        const ChildResult opened = viaProxy_.admin({"open", "222", "5"}, "pw22\npw22\n");
        EXPECT_EQ(opened.exitCode, 0) << opened.err;
        EXPECT_TRUE(has(opened.out, "222")) << opened.out;
        EXPECT_EQ(proxy_.cuts(), 2);
    }
    {
        SCOPED_TRACE("release");
        for (const char* guess : {"w1", "w2", "w3"}) bank_.machine(std::string("901120\n") + guess + "\n");
        ASSERT_TRUE(has(bank_.machine("901120\n").out, kCardKept));
        proxy_.cutAtCommit(1);
        const ChildResult released = viaProxy_.admin({"release", "901120"});
        EXPECT_EQ(released.exitCode, 0) << released.err;
        EXPECT_EQ(proxy_.cuts(), 3);
    }
    {
        SCOPED_TRACE("a withdrawal: slot, verdict, then the posting's COMMIT is cut");
        proxy_.cutAtCommit(3);
        const ChildResult r = viaProxy_.machine("158100\nabc\n1\n40\n3\n6\n");
        EXPECT_TRUE(has(r.out, "    当前帐户的余额为：40\n")) << r.out;
        EXPECT_EQ(proxy_.cuts(), 4);
        EXPECT_TRUE(has(bank_.machine("158100\nabc\n3\n6\n").out, "    当前帐户的余额为：40\n"));
        EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_doubts;"), "0\n") << "resolved, yet in doubt";
    }
}

// A connection frozen while it holds an account's lock (a network cut that
// leaves both ends open) holds no other machine for long: the server ends the
// idle transaction, a machine waiting for it shows the busy notice and then
// posts, and the frozen machine gives its connection up, reconnects and posts
// its own transfer once. A posting on its way is never reported as unresolved.
TEST_F(Network, AFrozenConnectionHangsNoMachine) {
    // Slot, verdict, then the transfer's BEGIN with its locking statement (a
    // transfer locks its accounts before it posts). The frozen machine gives
    // its reply up after 6 s instead of 20.
    viaProxy_.setEnv("ATM_BANK_REPLY_WAIT=6");
    proxy_.freezeAtBegin(3);
    ChildResult frozen, waiting;
    std::thread a([&] { frozen = viaProxy_.machine("123456\n1234\n4\n901120\n5\n3\n6\n"); });
    for (int i = 0; i < 200 && proxy_.freezes() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(proxy_.freezes(), 1);
    waiting = bank_.machine("123456\n1234\n1\n7\n6\n");
    a.join();
    EXPECT_EQ(waiting.exitCode, 0) << waiting.err;
    EXPECT_TRUE(has(waiting.out, kBusy)) << waiting.out;
    EXPECT_TRUE(has(waiting.out, "    已成功存入：7\n")) << waiting.out;
    EXPECT_EQ(frozen.exitCode, 0) << frozen.err;
    // The frozen machine's transfer went through once, before or after the
    // other machine's deposit.
    EXPECT_TRUE(has(frozen.out, "    转账成功！\n")) << frozen.out;
    EXPECT_TRUE(has(frozen.out, "    当前帐户的余额为：102\n") || has(frozen.out, "    当前帐户的余额为：95\n"))
        << frozen.out;
    EXPECT_EQ(psql(bank_.address(), "SELECT balance FROM atm_accounts WHERE number = '123456';"), "102\n");
    EXPECT_EQ(psql(bank_.address(), "SELECT balance FROM atm_accounts WHERE number = '901120';"), "55\n");
    // The frozen deposit was on its way when the other machine started: not
    // reported as unresolved then, and resolved (no longer in doubt) now.
    EXPECT_FALSE(has(waiting.err, "注意：以下交易的柜员机没有得到结果")) << waiting.err;
    EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_doubts;"), "0\n");
}

// A machine whose removal of its answered records is lost (its request held
// on the way until the reply wait ends) makes it again on a new connection
// before its input ends: nothing stays in doubt.
TEST_F(Network, ARemovalLostAtTheEndIsMadeOnANewConnection) {
    viaProxy_.setEnv("ATM_BANK_REPLY_WAIT=6");
    proxy_.holdRequestWith("DELETE FROM atm_doubts");
    const ChildResult r = viaProxy_.machine("123456\n1234\n1\n5\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(has(r.out, "    已成功存入：5\n")) << r.out;
    EXPECT_EQ(proxy_.held(), 1);
    EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_doubts;"), "0\n")
        << psql(bank_.address(), "SELECT * FROM atm_doubts;");
}

// Both sides of the line between a posting in doubt and one on its way. A
// crowd of machines posting with their input typed ahead (each answered
// record removed only by the machine's next posting) and a check run again
// and again meanwhile: no posting is named. A machine SIGKILLed after its
// COMMIT reached the server and before it had the reply: named once its
// machine can no longer be working on it (short waits: 1 s for a server, 6 s
// for a reply), not before.
TEST_F(Network, CheckNamesOnlyPostingsWhoseMachineCannotBeWorkingOnThem) {
    const std::string kReported = kUnresolved;
    std::string visits;
    for (int i = 0; i < 15; ++i) visits += "1\n1\n";
    const std::vector<std::pair<std::string, std::string>> cards = {
        {"123456", "1234"}, {"901120", "8888"}, {"158100", "abc"}};
    std::vector<std::thread> crowd;
    std::atomic<int> ended{0};
    for (const auto& card : cards) {
        crowd.emplace_back([&, card] {
            bank_.machine(card.first + "\n" + card.second + "\n" + visits + "6\n");
            ++ended;
        });
    }
    int checks = 0;
    do {
        const ChildResult check = bank_.admin({"check"});
        ++checks;
        EXPECT_FALSE(has(check.out, kReported)) << "check " << checks << " named a posting on its way\n" << check.out;
        if (has(check.out, kReported)) break;
    } while (ended < static_cast<int>(cards.size()));
    for (std::thread& one : crowd) one.join();
    EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_journal;"), "45\n");
    if (HasFailure()) return;

    // Slot, verdict, then the deposit's COMMIT: its reply is cut, and no
    // server answers the machine again.
    viaProxy_.setEnv("ATM_BANK_WAIT=1");
    viaProxy_.setEnv("ATM_BANK_REPLY_WAIT=6");
    proxy_.cutAtCommit(3);
    proxy_.refuseAfterCut();
    ScratchFolder pidFolder;
    const std::string pidFile = pidFolder.file("pid");
    ChildResult killed;
    std::thread machine([&] {
        killed = runCommand({"/bin/sh", "-c", "echo $$ > " + pidFile + "; exec " + std::string(ATM_FAST_PROGRAM)},
                            folder_.path(), "123456\n1234\n1\n7\n6\n", viaProxy_.env());
    });
    awaitCut();
    ASSERT_EQ(proxy_.cuts(), 1);
    long pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    machine.join();
    EXPECT_EQ(killed.exitCode, -1) << killed.out << killed.err;
    EXPECT_FALSE(has(killed.out, "    已成功存入：7\n")) << killed.out;
    // The posting committed, and its record is there; while its machine could
    // still be working on it, check does not name it.
    ASSERT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_doubts WHERE looked IS NULL;"), "1\n");
    const ChildResult early = bank_.admin({"check"});
    EXPECT_FALSE(has(early.out, kReported)) << early.out;
    // Then it does (29 s after the posting's start).
    ChildResult late;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (!has(late.out, kReported) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        late = bank_.admin({"check"});
    }
    EXPECT_TRUE(has(late.out, " 123456 存入 7)，已入账\n")) << late.out;
    EXPECT_EQ(late.exitCode, 1);
}

// A posting is in doubt with itself until its machine has shown the answer
// and waits for its customer: then nothing is reported, though the answers
// were typed ahead and a refused posting came between.
TEST_F(Network, APostingsRecordGoesOnceTheMachineWaitsWithItsAnswerShown) {
    const std::string kCount = "SELECT count(*) FROM atm_doubts;";
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    // A deposit and a withdrawal beyond the balance, typed at once.
    machine.type("1\r5\r2\r1000\r");
    ASSERT_TRUE(machine.waitFor("    已成功存入：5\n")) << machine.screen();
    ASSERT_TRUE(machine.waitFor("    [错误]余额不足，请重新输入！\n")) << machine.screen();
    EXPECT_TRUE(countComes(bank_.address(), kCount, "0")) << psql(bank_.address(), "SELECT * FROM atm_doubts;");
    EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_journal WHERE account = '123456';"), "1\n");
    // A machine whose input (a file, always ready to be read) ends with the
    // card still in it leaves nothing in doubt either.
    ScratchFolder scripts;
    scripts.write("visit", "901120\n8888\n1\n7\n");
    const ChildResult fromFile =
        runCommand({"/bin/sh", "-c", std::string(ATM_FAST_PROGRAM) + " < " + scripts.file("visit")}, folder_.path(), "",
                   bank_.env());
    EXPECT_TRUE(has(fromFile.out, "    已成功存入：7\n")) << fromFile.out << fromFile.err;
    EXPECT_EQ(psql(bank_.address(), kCount), "0\n");
}

// A record in doubt is reported while another program reads the records
// (another operator's check, a machine's start: each locks them for its
// statement), and not while the machine that had the answer removes it.
TEST_F(Network, ARecordInDoubtIsReportedWhileAnotherProgramReadsTheRecords) {
    ASSERT_EQ(psql(bank_.address(), "INSERT INTO atm_doubts (posting, run, machine, kind, account, amount)"
                                     " VALUES ('held-1', 'gone', 'h:9', 'deposit', '901120', 5);"),
              "");
    const std::string kReported = kUnresolved + "held-1 (";
    const std::string kNotice = "注意：以下交易的柜员机没有得到结果，可能已入账，也可能没有；atm_admin check 列出它们：held-1";
    const struct {
        const char* holder;
        const char* sql;
        bool reported;
    } kRows[] = {
        {"a reader of the records", "SELECT FROM atm_doubts FOR KEY SHARE", true},
        {"the next posting of the machine that had the answer", "DELETE FROM atm_doubts WHERE posting = 'held-1'", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.holder);
        std::thread holder = holdIn(bank_.address(), row.sql);
        ASSERT_TRUE(countComes(bank_.address(), kHolding));
        const ChildResult check = bank_.admin({"check"});
        const ChildResult start = bank_.machine("123456\n1234\n3\n6\n");
        releaseHeld(bank_.address(), holder);
        EXPECT_EQ(has(check.out, kReported), row.reported) << check.out;
        EXPECT_EQ(has(start.err, kNotice), row.reported) << start.err;
        EXPECT_TRUE(has(start.out, "    当前帐户的余额为：100\n")) << start.out;
    }
}

// A server that takes the login and the question of its role, and then
// refuses every write as read-only (a pooler spreading one client over a
// primary and a standby would do so): each refusal sends the machine to
// connect again, and those reconnects are one trouble, with the growing
// pause and one wait in all, after which the posting is named in doubt.
TEST_F(Network, AServerThatRefusesEveryWriteIsGivenUpAfterOneWait) {
    ASSERT_EQ(psql(bank_.address(),
                   "CREATE FUNCTION refuse_writes() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                   " RAISE EXCEPTION 'cannot execute UPDATE in a read-only transaction' USING ERRCODE = '25006';"
                   " END $$;"
                   "CREATE TRIGGER refuse_writes BEFORE UPDATE ON atm_accounts FOR EACH ROW"
                   " EXECUTE FUNCTION refuse_writes();"),
              "");
    viaProxy_.setEnv("ATM_BANK_WAIT=5");
    const struct {
        const char* name;
        const char* input;
        bool inDoubt;  // the write was sent to be committed: it may have been
    } kRows[] = {
        {"a withdrawal, sent whole in one round trip", "123456\n1234\n2\n30\n6\n", true},
        {"a password change, refused before its COMMIT", "123456\n1234\n5\n1234\nnew7\nnew7\n6\n", false},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const int before = proxy_.accepted();
        const ChildResult r = viaProxy_.machine(row.input);
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_TRUE(has(r.err, "数据库服务器在 5 秒内没有恢复连接：")) << r.err;
        EXPECT_EQ(has(r.err, "最后一笔交易可能已入账，也可能没有"), row.inDoubt) << r.err;
        EXPECT_TRUE(has(r.out, kBusy)) << r.out;
        // A reconnect at once after each refusal makes hundreds in the 5 s.
        EXPECT_LE(proxy_.accepted() - before, 12) << "connections";
    }
    ASSERT_EQ(psql(bank_.address(), "DROP TRIGGER refuse_writes ON atm_accounts"), "");
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n3\n6\n").out, "100")) << "the balance moved";
}

// The postings in doubt are the operator's: a machine whose standard error is
// its customer's terminal names none of them on the screen, while one whose
// standard error goes elsewhere (a file) names them there; the operator's
// check names them either way.
TEST_F(Network, PostingsInDoubtStayOffTheCustomersScreen) {
    ASSERT_EQ(psql(bank_.address(), "INSERT INTO atm_doubts (posting, run, machine, kind, account, amount)"
                                     " VALUES ('held-2', 'gone', 'h:9', 'deposit', '901120', 5);"),
              "");
    const std::string kNotice = "注意：以下交易的柜员机没有得到结果，可能已入账，也可能没有；atm_admin check 列出它们：held-2";
    ScratchFolder logs;
    const struct {
        const char* name;
        std::vector<std::string> command;
        bool logged;
    } kRows[] = {
        {"standard error on the customer's terminal", {ATM_FAST_PROGRAM}, false},
        {"standard error to a file", {"/bin/sh", "-c", std::string("exec ") + ATM_FAST_PROGRAM + " 2>" + logs.file("err")}, true},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        TerminalRun machine(row.command, folder_.path(), bank_.env(), false);
        ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
        machine.type("6\r");
        ASSERT_TRUE(machine.waitFor("    卡已弹出，请收好你的卡。\n")) << machine.screen();
        EXPECT_FALSE(has(machine.screen(), "held-2")) << machine.screen();
        EXPECT_EQ(has(logs.read("err"), kNotice), row.logged) << logs.read("err");
    }
    EXPECT_TRUE(has(bank_.admin({"check"}).out, kUnresolved + "held-2 ("));
}

// A server that does not come back after the reply to a withdrawal's COMMIT
// was lost: the machine ends saying the last transaction may or may not have
// been posted, with its posting id, which the history shows.
TEST_F(Network, AServerThatDoesNotComeBackNamesThePostingInDoubt) {
    viaProxy_.setEnv("ATM_BANK_WAIT=5");
    proxy_.cutAtCommit(3);
    proxy_.refuseAfterCut();
    int beforeCut = 0;
    std::thread counter([&] {
        awaitCut();
        beforeCut = proxy_.accepted();
    });
    const ChildResult r = viaProxy_.machine("123456\n1234\n2\n30\n6\n");
    counter.join();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(has(r.err, "数据库服务器在 5 秒内没有恢复连接：")) << r.err;
    // The pause between tries grows (250 ms doubling to 2 s): a handful of
    // logins in the 5 s, where a fixed pause of 200 ms makes some 25.
    EXPECT_LE(proxy_.accepted() - beforeCut, 10) << "connections while the server was gone";
    // While no server answers, the machine says the bank is busy.
    EXPECT_TRUE(has(r.out, kBusy)) << r.out;
    const std::string kSaid = "最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：";
    const std::size_t at = r.err.find(kSaid);
    ASSERT_NE(at, std::string::npos) << r.err;
    const std::size_t from = at + kSaid.size();
    const std::string id = r.err.substr(from, r.err.find('\n', from) - from);
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(has(r.err, "SeCrEt")) << r.err;
    const ChildResult history = bank_.admin({"history", "123456"});
    EXPECT_TRUE(has(history.out, "取出  30  70  ") && has(history.out, id)) << history.out << "\n" << id;

    // While its machine may still be working on it (a whole wait for a
    // server and its replies from its start), the posting is no doubt: not
    // reported. That moment passed (moved back here rather than waited for),
    // and until the operator has looked at it, the posting is reported by
    // check (with whether it was posted) and at every machine's start, which
    // still serves; so is one whose machine died before it was sent
    // (recorded, not in the journal), of a release that gave no moment.
    EXPECT_FALSE(has(bank_.admin({"check"}).out, "交易结果未得到柜员机的确认")) << "reported while its machine may work on it";
    ASSERT_EQ(psql(bank_.address(), "UPDATE atm_doubts SET working_until = working_until - interval '1 hour';"),
              "");
    ASSERT_EQ(psql(bank_.address(), "INSERT INTO atm_doubts (posting, run, machine, kind, account, amount)"
                                     " VALUES ('never-sent-1', 'gone', 'h:9', 'deposit', '901120', 5);"),
              "");
    const std::string kNotice = "注意：以下交易的柜员机没有得到结果，可能已入账，也可能没有；atm_admin check 列出它们：";
    const ChildResult check = bank_.admin({"check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_TRUE(has(check.out, kUnresolved + id + " (") && has(check.out, " 123456 取出 30)，已入账\n"))
        << check.out;
    EXPECT_TRUE(has(check.out, kUnresolved + "never-sent-1 (") && has(check.out, " 901120 存入 5)，未入账\n"))
        << check.out;
    const ChildResult next = bank_.machine("123456\n1234\n3\n6\n");
    EXPECT_TRUE(has(next.err, kNotice) && has(next.err, id) && has(next.err, "never-sent-1")) << next.err;
    EXPECT_TRUE(has(next.out, "    当前帐户的余额为：70\n")) << next.out;
    for (const std::string& posting : {id, std::string("never-sent-1")}) {
        const ChildResult resolved = bank_.admin({"resolve", posting});
        EXPECT_EQ(resolved.exitCode, 0) << resolved.err;
        EXPECT_EQ(resolved.out, "已记为已查看，不再报告：" + posting + "\n");
    }
    EXPECT_FALSE(has(bank_.admin({"check"}).out, "交易结果未得到柜员机的确认"));
    const ChildResult quiet = bank_.machine("123456\n1234\n3\n6\n");
    EXPECT_FALSE(has(quiet.err, kNotice)) << quiet.err;
    const ChildResult unknown = bank_.admin({"resolve", "no-such-posting"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(has(unknown.err, "[错误]没有这个编号的未确认交易：no-such-posting")) << unknown.err;
}


// The same on the locked way (a transfer; a deposit after another machine
// moved the balance): the COMMIT's reply lost and the server gone for good,
// the machine's last words name the posting, which the history shows.
TEST_F(Network, AServerThatDoesNotComeBackNamesThePostingInDoubtOnTheLockedWay) {
    struct Row {
        const char* name;
        bool balanceMoves;  // another machine deposits 5 on 123456 first
        std::string keys;   // typed at the menu
        int commit;         // the COMMIT from the posting on whose reply is lost
        std::string posted; // in the history of 123456
    };
    const Row rows[] = {
        {"transfer", false, "4\r901120\r30\r", 1, "  转出  30  901120  70  "},
        // The one-round-trip deposit finds the balance moved (its COMMIT
        // answered) and goes the locked way (the second COMMIT).
        {"deposit after the balance moved", true, "1\r30\r", 2, "  存入  30  105  "},
    };
    const std::string kSaid = "最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：";
    viaProxy_.setEnv("ATM_BANK_WAIT=5");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        proxy_.acceptAgain();
        TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), viaProxy_.env());
        ASSERT_TRUE(machine.waitFor("    请输入您的账号："));
        machine.type("123456\r");
        ASSERT_TRUE(machine.waitForKeyMode());
        machine.type("1234\r");
        ASSERT_TRUE(machine.waitFor("    请输入操作数字编号：")) << machine.screen();
        if (row.balanceMoves) {
            ASSERT_EQ(bank_.machine("123456\n1234\n1\n5\n6\n").exitCode, 0);
        }
        proxy_.cutAtCommit(row.commit);
        proxy_.refuseAfterCut();
        machine.type(row.keys);
        ASSERT_TRUE(machine.waitFor(kSaid, 30000)) << machine.rest();
        ASSERT_TRUE(machine.waitFor("\n")) << machine.rest();
        const std::string screen = machine.screen();
        const std::size_t from = screen.find(kSaid) + kSaid.size();
        const std::string id = screen.substr(from, screen.find('\n', from) - from);
        ASSERT_FALSE(id.empty());
        machine.type("\r");
        machine.waitExit();
        const ChildResult history = bank_.admin({"history", "123456"});
        EXPECT_TRUE(has(history.out, row.posted) && has(history.out, id)) << history.out << "\n" << id;
    }
}

// A posting whose COMMIT was answered with a warning (an operator's audit
// trigger here) is looked for after reconnecting; a server error on that look
// (the role's own schema shows a journal that refuses reading) ends the machine
// naming the posting as maybe posted, never as a plain server error; the
// journal holds it, and nothing was shown deposited.
TEST_F(Network, AServerErrorWhileAPostingIsInDoubtNamesThePosting) {
    ASSERT_EQ(psql(bank_.address(),
                   "CREATE FUNCTION audit_warns() RETURNS trigger LANGUAGE plpgsql AS"
                   " $$ BEGIN RAISE WARNING 'audited'; RETURN NULL; END $$;"
                   "CREATE TRIGGER audit AFTER INSERT ON atm_journal FOR EACH ROW EXECUTE FUNCTION audit_warns();"
                   "CREATE FUNCTION reading_refused() RETURNS boolean LANGUAGE plpgsql AS"
                   " $$ BEGIN RAISE EXCEPTION 'reading the journal is refused'; END $$;"
                   "CREATE SCHEMA atm;"
                   "CREATE VIEW atm.atm_journal AS SELECT * FROM public.atm_journal WHERE reading_refused();"),
              "");
    const ChildResult r = bank_.machine("123456\n1234\n1\n10\n6\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(has(r.out, "已成功存入")) << r.out;
    const std::string kSaid = "最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：";
    const std::size_t at = r.err.find(kSaid);
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_TRUE(has(r.err, "reading the journal is refused")) << r.err;
    const std::size_t from = at + kSaid.size();
    const std::string id = r.err.substr(from, r.err.find('\n', from) - from);
    EXPECT_EQ(psql(bank_.address(), "SELECT amount FROM public.atm_journal WHERE posting = '" + id + "';"),
              "10\n");
}

// The machine's waits are whole seconds within their ranges; anything else is
// refused at the start, naming the setting, as a usage error.
TEST_F(Network, AWaitThatIsNotWholeSecondsInRangeIsRefusedAtTheStart) {
    struct Row {
        const char* setting;
        bool refused;
    } const rows[] = {
        {"ATM_BANK_WAIT=abc", true},         {"ATM_BANK_WAIT=0", true},
        {"ATM_BANK_WAIT=5s", true},          {"ATM_BANK_WAIT=-5", true},
        {"ATM_BANK_WAIT=86401", true},       {"ATM_BANK_WAIT=99999999999999999999", true},
        {"ATM_BANK_REPLY_WAIT=5", true},     {"ATM_BANK_WAIT=", false},
        {"ATM_BANK_WAIT=86400", false},      {"ATM_BANK_REPLY_WAIT=6", false},
    };
    for (const Row& row : rows) {
        TestBank bank = bank_;
        bank.setEnv(row.setting);
        const ChildResult r = bank.machine("123456\n1234\n3\n6\n");
        const std::string name = std::string(row.setting).substr(0, std::string(row.setting).find('='));
        if (row.refused) {
            EXPECT_EQ(r.exitCode, 2) << row.setting;
            EXPECT_TRUE(has(r.err, name + " 应为 ")) << row.setting << ": " << r.err;
            EXPECT_FALSE(has(r.out, "当前帐户的余额为")) << row.setting;
        } else {
            EXPECT_EQ(r.exitCode, 0) << row.setting << ": " << r.err;
            EXPECT_TRUE(has(r.out, "    当前帐户的余额为：100\n")) << row.setting;
        }
    }
}

// A retiring export names every posting still in doubt once the bank is
// retired (after which check refuses the database), also one that came in
// doubt while the export waited for the accounts' table, after it started.
TEST_F(Network, ARetiringExportNamesThePostingsStillInDoubt) {
    std::thread holder = holdIn(bank_.address(), "LOCK TABLE atm_accounts IN ROW SHARE MODE");
    ASSERT_TRUE(countComes(bank_.address(), kHolding));
    ScratchFolder out;
    ChildResult retired;
    std::thread exporting([&] { retired = bank_.admin({"export", out.file("bank"), "--retire"}); });
    const bool waited = countComes(bank_.address(),
                                   "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'"
                                   " AND query LIKE 'LOCK TABLE%';");
    const std::string inserted = psql(bank_.address(), "INSERT INTO atm_doubts (posting, run, machine, kind, account, amount)"
                                                      " VALUES ('late-1', 'gone', 'h:9', 'withdraw', '123456', 30);");
    releaseHeld(bank_.address(), holder);
    exporting.join();
    ASSERT_TRUE(waited);
    ASSERT_EQ(inserted, "");
    ASSERT_EQ(retired.exitCode, 0) << retired.err;
    EXPECT_FALSE(has(retired.err, "late-1")) << "in doubt before the export started\n" << retired.err;
    EXPECT_TRUE(has(retired.out, kUnresolved + "late-1 (") && has(retired.out, " 123456 取出 30)，未入账\n"))
        << retired.out;
    EXPECT_TRUE(has(bank_.admin({"check"}).err, kRetired));
}

// An operator's open or passwd whose passwords are typed while another
// operator retires the bank is refused naming the folder, and writes nothing
// on the retired database: the folder, now the bank, never has it.
TEST_F(Network, AnOperatorsWriteAfterTheBankWasRetiredIsRefused) {
    const std::string kAccounts = "SELECT string_agg(number || ' ' || password || ' ' || balance, ', ' ORDER BY number)"
                                  " FROM atm_accounts;";
    // The operator's program waits for the passwords, its bank open and the
    // number asked.
    const std::string kWaits = "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm' AND state = 'idle'"
                               " AND query LIKE '%FROM atm_accounts WHERE number = $1%';";
    const struct {
        const char* command;
        std::vector<std::string> args;
    } kRows[] = {
        {"open", {"open", "888", "5"}},
        {"passwd", {"passwd", "123456"}},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.command);
        const std::string before = psql(bank_.address(), kAccounts);
        std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
        command.insert(command.end(), row.args.begin(), row.args.end());
        std::promise<void> typed;
        ChildResult changed;
        std::thread admin([&] {
            changed = runCommandGated(command, folder_.path(), "pw22\npw22\n", bank_.env(), typed.get_future().share());
        });
        const bool waits = countComes(bank_.address(), kWaits);
        ScratchFolder out;
        const ChildResult retired = bank_.admin({"export", out.file("bank"), "--retire"});
        typed.set_value();
        admin.join();
        ASSERT_TRUE(waits);
        ASSERT_EQ(retired.exitCode, 0) << retired.err;
        EXPECT_EQ(changed.exitCode, 1) << changed.out;
        EXPECT_TRUE(has(changed.err, kRetired)) << changed.out << changed.err;
        EXPECT_EQ(psql(bank_.address(), kAccounts), before);
        ASSERT_EQ(psql(bank_.address(), "DELETE FROM atm_retired;"), "");
    }
}

// An export --retire killed midway (here at its flush) leaves the database
// retired and the folder unfinished, neither serving: the refusals of both
// name the way out, DELETE FROM atm_retired, which gives the database back.
TEST_F(Network, AnExportKilledMidwayNamesTheWayOutOnBothSides) {
    if (access("/usr/bin/strace", X_OK) != 0) ATM_SKIP_OR_FAIL_IN_CI("strace is not installed (scripts/test-deps.sh installs it)");
    ScratchFolder out;
    std::vector<std::string> traced = bank_.env();
    traced.push_back("ASAN_OPTIONS=detect_leaks=0");
    const ChildResult killed = runCommand({"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "inject=syncfs:signal=KILL",
                                           ATM_ADMIN_PROGRAM, "export", out.file("bank"), "--retire"},
                                          folder_.path(), "", traced);
    ASSERT_NE(killed.exitCode, 0) << killed.out << killed.err;
    const std::string wayOut = "DELETE FROM atm_retired";
    const ChildResult folderCheck =
        runCommand({ATM_ADMIN_PROGRAM, "check"}, out.file("bank"), "", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(folderCheck.exitCode, 1);
    EXPECT_TRUE(has(folderCheck.out, "未完成的导出") && has(folderCheck.out, wayOut)) << folderCheck.out;
    const ChildResult databaseList = bank_.admin({"list"});
    EXPECT_EQ(databaseList.exitCode, 1);
    EXPECT_TRUE(has(databaseList.err, kRetired)) << databaseList.err;
    ASSERT_EQ(psql(bank_.address(), wayOut + ";"), "");
    const ChildResult back = bank_.admin({"list"});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_TRUE(has(back.out, "共 3 个账户")) << back.out;
}

// The reply to a withdrawal's COMMIT is lost, and the connection the machine
// makes again is lost too, before it could learn whether the withdrawal
// committed: the machine that then gives up still names it as in doubt.
TEST_F(Network, APostingStaysInDoubtThroughASecondLoss) {
    viaProxy_.setEnv("ATM_BANK_WAIT=5");
    proxy_.cutAtCommit(3);
    proxy_.refuseAfterCut();
    ChildResult r;
    std::thread machine([&] { r = viaProxy_.machine("123456\n1234\n2\n30\n6\n"); });
    awaitCut();
    proxy_.cutAtBegin(1);
    proxy_.acceptAgain();
    machine.join();
    ASSERT_EQ(proxy_.cuts(), 2) << r.out << r.err;
    EXPECT_EQ(r.exitCode, 1);
    const std::string kSaid = "最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：";
    EXPECT_TRUE(has(r.err, kSaid)) << r.err;
    // Once its machine can no longer be working on it (that moment moved
    // back here rather than waited for).
    ASSERT_EQ(psql(bank_.address(), "UPDATE atm_doubts SET working_until = working_until - interval '1 hour';"),
              "");
    EXPECT_TRUE(has(bank_.admin({"check"}).out, " 123456 取出 30)，已入账\n"));
}

// The reply to a withdrawal's COMMIT is lost, and the bank is retired before
// the machine is back: the withdrawal committed before the retirement and is
// in the folder, so the machine shows it done, with the balance the folder
// holds, before it refuses the retired bank.
TEST_F(Network, APostingCommittedBeforeTheBankWasRetiredIsShownDone) {
    proxy_.cutAtCommit(3);
    proxy_.refuseAfterCut();
    ChildResult r;
    std::thread machine([&] { r = viaProxy_.machine("123456\n1234\n2\n30\n6\n"); });
    awaitCut();
    ScratchFolder out;
    const ChildResult retired = bank_.admin({"export", out.file("bank"), "--retire"});
    proxy_.acceptAgain();
    machine.join();
    ASSERT_EQ(proxy_.cuts(), 1);
    ASSERT_EQ(retired.exitCode, 0) << retired.err;
    EXPECT_TRUE(has(r.out, "    已成功取出：30\n    当前帐户的余额为：70\n")) << r.out << r.err;
    EXPECT_TRUE(has(r.err, kRetired)) << r.err;
    EXPECT_EQ(splitAccountFile(out.read("bank/123456.txt")).balance, "70");
}

// A withdrawal sent in one round trip that the network holds past the
// machine's giving up (no reply for ATM_BANK_REPLY_WAIT seconds), then delivers: the machine, back
// on a new connection, did not find it posted and refused it on the balance
// the bank held then; when the held request reaches the server afterwards,
// on a balance come back to the one it was decided on, it posts nothing.
TEST_F(Network, APostingTheNetworkDeliversAfterItWasRefusedPostsNothing) {
    const std::string kSessions =
        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm' AND datname = current_database();";
    viaProxy_.setEnv("ATM_BANK_REPLY_WAIT=6");
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), viaProxy_.env());
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    // Another machine takes 50: this one read 100 at its login.
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n2\n50\n6\n").out, "    已成功取出：50\n"));
    proxy_.holdRequestWith("atm_post(");
    machine.type("2\r80\r");
    EXPECT_TRUE(machine.waitFor("    [错误]余额不足，请重新输入！\n", 60000)) << machine.screen();
    ASSERT_EQ(proxy_.held(), 1);
    // The balance comes back to 100, and the held withdrawal arrives.
    EXPECT_TRUE(has(bank_.machine("123456\n1234\n1\n50\n6\n").out, "    已成功存入：50\n"));
    ASSERT_EQ(psql(bank_.address(), kSessions), "2\n") << "the held connection is not open on the server";
    proxy_.deliverHeld();
    // Its session ends once the server has read and answered it.
    EXPECT_TRUE(countComes(bank_.address(), kSessions, "1"));
    EXPECT_EQ(psql(bank_.address(), "SELECT balance FROM atm_accounts WHERE number = '123456';"), "100\n");
    EXPECT_EQ(psql(bank_.address(), "SELECT count(*) FROM atm_journal WHERE account = '123456';"), "2\n");
    EXPECT_FALSE(has(bank_.admin({"check"}).out, "交易结果未得到柜员机的确认")) << "a refused posting is not in doubt";
}

// The reply to a password change is lost, and the bank is retired before the
// machine is back: the change committed before the retirement and is in the
// folder, so the machine shows it done before it refuses the retired bank.
TEST_F(Network, APasswordChangeCommittedBeforeTheBankWasRetiredIsShownDone) {
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), viaProxy_.env());
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    machine.type("5\r");
    ASSERT_TRUE(machine.waitForKeyMode());
    machine.type("1234\r");
    ASSERT_TRUE(machine.waitFor("    请输入您的新密码："));
    ASSERT_TRUE(machine.waitForKeyMode());
    machine.type("newpw\r");
    ASSERT_TRUE(machine.waitFor("    请再次输入您的新密码："));
    ASSERT_TRUE(machine.waitForKeyMode());
    proxy_.cutAtCommit(1);
    proxy_.refuseAfterCut();
    machine.type("newpw\r");
    awaitCut();
    ScratchFolder out;
    const ChildResult retired = bank_.admin({"export", out.file("bank"), "--retire"});
    proxy_.acceptAgain();
    ASSERT_EQ(proxy_.cuts(), 1);
    ASSERT_EQ(retired.exitCode, 0) << retired.err;
    EXPECT_TRUE(machine.waitFor("密码修改成功")) << machine.screen();
    machine.type("3\r");
    EXPECT_TRUE(machine.waitFor(kRetired, 10000)) << machine.screen();
    const ChildResult folder = runProgram(ATM_FAST_PROGRAM, out.file("bank"), "123456\nnewpw\n3\n6\n",
                                          {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_TRUE(has(folder.out, "    当前帐户的余额为：100\n")) << folder.out << folder.err;
}

}  // namespace

namespace {

// A bank as the first schema made it, with a posting, a kept card and a count.
const char kVersion1Bank[] = R"(
CREATE TABLE atm_schema (version integer PRIMARY KEY);
CREATE TABLE atm_accounts (number text PRIMARY KEY, password text NOT NULL, balance numeric NOT NULL);
CREATE TABLE atm_kept_cards (number text PRIMARY KEY);
CREATE TABLE atm_tries (number text PRIMARY KEY, count integer NOT NULL);
CREATE TABLE atm_journal (posting text PRIMARY KEY, seq bigserial NOT NULL, at timestamptz NOT NULL DEFAULT now(),
  machine text NOT NULL, kind text NOT NULL, account text NOT NULL, counterparty text, amount numeric NOT NULL,
  balance numeric NOT NULL, counter_balance numeric);
CREATE INDEX atm_journal_account ON atm_journal (account);
CREATE INDEX atm_journal_counterparty ON atm_journal (counterparty);
INSERT INTO atm_schema VALUES (1);
INSERT INTO atm_accounts VALUES ('123456', '1234', 100), ('901120', '8888', 50), ('158100', 'abc', 0.5);
INSERT INTO atm_kept_cards VALUES ('901120');
INSERT INTO atm_tries VALUES ('158100', 2);
INSERT INTO atm_journal (posting, machine, kind, account, amount, balance) VALUES ('old-1', 'h:1', 'deposit', '158100', 0.5, 0.5);
)";

// The same bank as the third schema made it, with a posting in doubt.
const char kVersion3Tables[] = R"(
CREATE TABLE atm_writes (id text PRIMARY KEY, at timestamptz NOT NULL DEFAULT now(), machine text NOT NULL,
  kind text NOT NULL, number text NOT NULL, outcome text);
CREATE TABLE atm_try_slots (number text NOT NULL, slot integer NOT NULL, holder text NOT NULL,
  expires timestamptz NOT NULL, PRIMARY KEY (number, slot));
CREATE TABLE atm_doubts (posting text PRIMARY KEY, run text NOT NULL, at timestamptz NOT NULL DEFAULT now(),
  machine text NOT NULL, kind text NOT NULL, account text NOT NULL, counterparty text, amount numeric NOT NULL,
  looked timestamptz);
CREATE INDEX atm_doubts_run ON atm_doubts (run);
CREATE TABLE atm_retired (folder text NOT NULL, at timestamptz NOT NULL DEFAULT now());
UPDATE atm_schema SET version = 3;
INSERT INTO atm_doubts (posting, run, machine, kind, account, amount) VALUES ('old-1', 'r', 'h:1', 'deposit', '158100', 0.5);
)";

}  // namespace

// A bank of schema version 1 or 3, with postings, kept cards and counts in
// it: the machines refuse it until `atm_admin init` migrates it in place,
// which says so; then everything in it holds, and postings go on. A schema
// newer than the program knows is refused by the machine and by init, which
// changes nothing.
TEST(Schema, AnOlderBankIsMigratedInPlaceAndANewerOneRefused) {
    PgCluster* cluster = PgCluster::shared();
    ASSERT_TRUE(cluster) << PgCluster::whyNot();
    const struct {
        int version;
        std::string tables;
    } kRows[] = {
        {1, kVersion1Bank},
        {3, std::string(kVersion1Bank) + kVersion3Tables},
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE("version " + std::to_string(row.version));
        ScratchFolder folder;
        TestBank bank;
        std::string why;
        ASSERT_TRUE(bank.open(kEngines[0], folder, why)) << why;
        bank.setAddress(cluster->newDatabase());
        ASSERT_FALSE(bank.address().empty());
        ASSERT_EQ(psql(bank.address(), row.tables), "");
        const ChildResult before = bank.machine("123456\n1234\n3\n6\n");
        EXPECT_EQ(before.exitCode, 1);
        EXPECT_TRUE(has(before.err, "数据库中的银行是旧版本，请先运行 atm_admin init 升级：")) << before.err;
        const ChildResult init = bank.admin({"init"});
        EXPECT_EQ(init.exitCode, 0) << init.err;
        EXPECT_TRUE(has(init.out, "数据库中的银行已在一次事务中从版本 " + std::to_string(row.version) +
                                      " 升级到版本 5\n数据库已就绪，版本 5\n"))
            << init.out;
        EXPECT_EQ(bank.admin({"init"}).out, "数据库已就绪，版本 5\n");
        EXPECT_TRUE(has(bank.machine("901120\n").out, kCardKept));
        const ChildResult third = bank.machine("158100\nwrong\n");
        EXPECT_TRUE(has(third.out, kConfiscated)) << "the count of 2 was lost\n" << third.out;
        // A withdrawal, then a deposit on the balance it left.
        const ChildResult posted = bank.machine("123456\n1234\n2\n30\n1\n5\n3\n6\n");
        EXPECT_TRUE(has(posted.out, "    当前帐户的余额为：75\n")) << posted.out << posted.err;
        EXPECT_TRUE(has(bank.admin({"history", "158100"}).out, "存入  0.5  0.5  h:1  old-1\n"));
        EXPECT_EQ(has(bank.admin({"check"}).out, kUnresolved + "old-1 ("), row.version == 3);
        EXPECT_EQ(psql(bank.address(), "SELECT sum(balance) FROM atm_accounts;"), "125.5\n");

        ASSERT_EQ(psql(bank.address(), "UPDATE atm_schema SET version = 6;"), "");
        const ChildResult newer = bank.machine("123456\n1234\n3\n6\n");
        EXPECT_EQ(newer.exitCode, 1);
        EXPECT_TRUE(has(newer.err, "数据库中的银行版本比本程序新，本程序不能使用：")) << newer.err;
        const ChildResult refused = bank.admin({"init"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(has(refused.err, "[错误]数据库中的银行版本比本程序新，未作任何改动：版本 6")) << refused.err;
        EXPECT_EQ(psql(bank.address(), "SELECT version FROM atm_schema;"), "6\n");
    }
}

// A crowd through a throwaway PgBouncer in transaction pooling mode (a pool
// of two server sessions for fourteen machines): random visits balance the
// books exactly, eight wrong guesses at once on one card get three verdicts,
// and nothing of a machine stays in a server session afterwards: no try slot
// is left, and every card logs in at once.
TEST(Pooler, ACrowdThroughPgBouncerInTransactionModeLeavesNothingBehind) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    folder.writeAccount("901120", "8888", "50");
    folder.writeAccount("158100", "abc", "0");
    folder.writeAccount("555555", "5555", "1");
    TestBank bank;
    std::string why;
    ASSERT_TRUE(bank.open(kEngines[1], folder, why)) << why;
    PgBouncer pooler;
    ASSERT_TRUE(pooler.start(PgCluster::shared()->folder(), why)) << why;
    TestBank pooled = bank;
    pooled.setAddress(pooler.through(bank.address()));
    const unsigned seed = static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    decimal::Total expected;
    ASSERT_TRUE(bank.total(expected, why)) << why;

    const int kVisitors = 6, kGuessers = 8;
    std::vector<std::string> scripts;
    for (int m = 0; m < kVisitors; ++m) scripts.push_back(randomVisits(random, 6));
    std::vector<ChildResult> visits(kVisitors), guesses(kGuessers);
    std::vector<std::thread> machines;
    for (int m = 0; m < kVisitors; ++m) machines.emplace_back([&, m] { visits[m] = pooled.machine(scripts[m]); });
    for (int m = 0; m < kGuessers; ++m) {
        machines.emplace_back([&, m] { guesses[m] = pooled.machine("555555\nguess" + std::to_string(m) + "\n"); });
    }
    for (std::thread& t : machines) t.join();
    for (int m = 0; m < kVisitors; ++m) {
        EXPECT_EQ(visits[m].exitCode, 0) << "machine " << m << ": " << visits[m].err;
        Confirmed confirmed;
        ASSERT_TRUE(confirmedOn(visits[m].out, confirmed));
        EXPECT_EQ(confirmed.ejected, 6) << "machine " << m;
        post(expected, confirmed);
    }
    decimal::Total total;
    ASSERT_TRUE(bank.total(total, why)) << why;
    EXPECT_EQ(total.text(), expected.text());
    int verdicts = 0;
    for (const ChildResult& r : guesses) verdicts += has(r.out, kWrongPassword) ? 1 : 0;
    EXPECT_EQ(verdicts, 3);
    EXPECT_EQ(psql(bank.address(), "SELECT count(*) FROM atm_try_slots;"), "0\n");
    // Every posting had its answer: none is left in doubt.
    EXPECT_EQ(psql(bank.address(), "SELECT count(*) FROM atm_doubts;"), "0\n");
    // The card kept, its count of tries is cleared.
    EXPECT_EQ(psql(bank.address(), "SELECT count(*) FROM atm_tries;"), "0\n");
    for (const char* visit : {"123456\n1234\n6\n", "901120\n8888\n6\n", "158100\nabc\n6\n"}) {
        const ChildResult r = pooled.machine(visit);
        EXPECT_TRUE(has(r.out, "卡已弹出")) << visit << r.out;
    }
}

// What the server holds is shown to the operator with its control
// characters made visible; a program asking for CSV gets the bytes as they
// are.
TEST_F(Network, HistoryShowsTheServersTextsWithControlCharactersMadeVisible) {
    bank_.machine("123456\n1234\n1\n5\n6\n");
    psql(bank_.address(), "UPDATE atm_journal SET machine = E'm\\033[2J';");
    const ChildResult shown = bank_.admin({"history", "123456"});
    EXPECT_TRUE(has(shown.out, "  m\\x1b[2J  ")) << shown.out;
    EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
    const ChildResult csv = bank_.admin({"history", "123456", "--csv"});
    EXPECT_TRUE(has(csv.out, ",m\x1b[2J,")) << csv.out;
}

// Session pooling with its pool full: a machine that starts then waits for a
// server session, says the bank is busy once it has waited 3 s, as every
// wait does, and starts once a session is free.
TEST(Pooler, AMachineKeptWaitingByAFullSessionPoolSaysSoAndStartsOnceASessionIsFree) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    TestBank bank;
    std::string why;
    ASSERT_TRUE(bank.open(kEngines[1], folder, why)) << why;
    PgBouncer pooler;
    ASSERT_TRUE(pooler.start(PgCluster::shared()->folder(), why, "session", 1)) << why;
    TestBank pooled = bank;
    pooled.setAddress(pooler.through(bank.address()));
    std::optional<TerminalRun> first;
    first.emplace(ATM_FAST_PROGRAM, folder.path(), pooled.env());
    ASSERT_TRUE(first->waitFor("    请输入您的账号：")) << first->screen();
    TerminalRun second(ATM_FAST_PROGRAM, folder.path(), pooled.env());
    EXPECT_TRUE(second.waitFor(kBusy)) << second.screen();
    EXPECT_FALSE(has(second.screen(), "    请输入您的账号：")) << second.screen();
    first.reset();  // its server session goes back to the pool
    EXPECT_TRUE(second.waitFor("    请输入您的账号：")) << second.screen();
}

// A try is checked only while the wrong tries in a row and the checks in
// flight on other machines (live slots, here of machines that hang) stay
// below the three tries allowed; it waits otherwise, says so once it has
// waited more than 3 s, and goes on once a slot is freed; a slot of a
// machine that died frees itself when it expires.
TEST(Slots, ATryWaitsWhileTheTriesAndTheChecksInFlightReachThree) {
    ScratchFolder folder;
    folder.writeAccount("123456", "1234", "100");
    TestBank bank;
    std::string why;
    ASSERT_TRUE(bank.open(kEngines[1], folder, why)) << why;
    struct Row {
        const char* name;
        int tries;       // wrong tries in a row before
        int held;        // slots held by other machines
        bool expired;    // their slots have expired
        bool waits;
        int holdMs;      // how long the slots stay held once the try waits
    };
    const Row rows[] = {
        {"three slots held", 0, 3, false, true, 4500},
        {"a wrong try and two checks in flight", 1, 2, false, true, 1500},
        {"two checks in flight", 0, 2, false, false, 0},
        {"a wrong try and a check in flight", 1, 1, false, false, 0},
        {"three slots expired", 0, 3, true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string setup = "DELETE FROM atm_tries; DELETE FROM atm_try_slots;";
        if (row.tries > 0) setup += "INSERT INTO atm_tries VALUES ('123456', " + std::to_string(row.tries) + ");";
        for (int slot = 0; slot < row.held; ++slot) {
            setup += "INSERT INTO atm_try_slots VALUES ('123456', " + std::to_string(slot) + ", 'hung-" +
                     std::to_string(slot) + "', now() + interval '" + (row.expired ? "-1" : "60") + " s');";
        }
        ASSERT_EQ(psql(bank.address(), setup), "");
        ChildResult r;
        std::thread machine([&] { r = bank.machine("123456\nwrong\n"); });
        if (row.waits) {
            std::this_thread::sleep_for(std::chrono::milliseconds(row.holdMs));
            EXPECT_EQ(psql(bank.address(), "SELECT COALESCE(sum(count), 0) FROM atm_tries;"),
                      std::to_string(row.tries) + "\n")
                << "the try was checked while it should wait";
            ASSERT_EQ(psql(bank.address(), "DELETE FROM atm_try_slots WHERE holder LIKE 'hung-%';"), "");
        }
        machine.join();
        if (!row.waits && !row.expired) {
            // It went on beside the hung machines' slots, not once they expired.
            EXPECT_EQ(psql(bank.address(), "SELECT count(*) FROM atm_try_slots WHERE expires > now();"),
                      std::to_string(row.held) + "\n");
        }
        EXPECT_TRUE(has(r.out, kWrongPassword)) << r.out;
        EXPECT_EQ(has(r.out, kBusy), row.holdMs > 3000) << "the busy notice after a wait of " << row.holdMs << " ms\n" << r.out;
        EXPECT_EQ(psql(bank.address(), "SELECT count FROM atm_tries;"), std::to_string(row.tries + 1) + "\n");
    }
}

// A transfer locks its two accounts in number order, whichever is the
// machine's own: two machines moving money both ways between two accounts
// then never hold one each while waiting for the other. Here another session
// holds one account's row; once the machine's transfer waits for it, the
// lower-numbered account is locked by the machine (it came first) and the
// higher one is not (it comes only after the held lower one). The machine
// may give its wait up and start again (the lock timeout) meanwhile.
TEST_F(Network, ATransferLocksItsAccountsInNumberOrder) {
    struct Row {
        const char* name;
        const char* visit;  // a transfer of 10 between 123456 and 901120
        const char* held;   // the account held by the other session
        const char* other;  // the machine's other account
        bool otherLocked;   // whether the machine holds it while it waits
    };
    const Row rows[] = {
        {"from the lower number: it holds its own while it waits for the target", "123456\n1234\n4\n901120\n10\n6\n",
         "901120", "123456", true},
        {"from the higher number: it waits for the target before it takes its own", "901120\n8888\n4\n123456\n10\n6\n",
         "123456", "901120", false},
    };
    const std::string address = bank_.address();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::thread holder = holdAccount(address, row.held);
        const bool sleeping = countComes(address, kHolding);
        ChildResult r;
        std::thread machine([&] {
            if (sleeping) r = bank_.machine(row.visit);
        });
        const bool waiting = sleeping && countComes(address, kMachineWaits);
        const std::string free = psql(address, std::string("SELECT count(*) FROM (SELECT 1 FROM atm_accounts WHERE number = '") +
                                                   row.other + "' FOR UPDATE SKIP LOCKED) s;");
        // The other session gives the account up: the transfer goes on.
        releaseHeld(address, holder);
        machine.join();
        ASSERT_TRUE(sleeping) << "the other session never held the account";
        ASSERT_TRUE(waiting) << "the machine's transfer never waited for the held account\n" << r.out;
        EXPECT_EQ(free, row.otherLocked ? "0\n" : "1\n") << "the machine's other account, while it waited";
        EXPECT_TRUE(has(r.out, "    转账成功！\n")) << r.out;
    }
    const ChildResult balance = bank_.machine("123456\n1234\n3\n6\n");
    EXPECT_TRUE(has(balance.out, "    当前帐户的余额为：100\n")) << balance.out;
}

// A deposit whose account another session holds longer than the lock
// timeout gives up its one-round-trip way (nothing written, its transaction
// ended), waits for the account's lock with the busy notice, and posts once
// the account is free: once, on the balance the bank holds. Directly, and
// through PgBouncer in transaction pooling mode, where the end of the failed
// transaction must reach the server session that holds it.
TEST_F(Network, ADepositWaitingLongerThanTheLockTimeoutPostsOnceTheAccountIsFree) {
    const std::string address = bank_.address();
    PgBouncer pooler;
    std::string why;
    ASSERT_TRUE(pooler.start(PgCluster::shared()->folder(), why)) << why;
    TestBank pooled = bank_;
    pooled.setAddress(pooler.through(address));
    const struct {
        const char* name;
        const TestBank& bank;
        const char* balance;
        const char* postings;  // the account's journal lines by then
    } kRows[] = {{"directly", bank_, "105", "1"}, {"through PgBouncer", pooled, "110", "2"}};
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), row.bank.env());
        ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
        std::thread holder = holdAccount(address, "123456");
        ASSERT_TRUE(countComes(address, kHolding));
        machine.type("1\r5\r");
        // Past the lock timeout: the machine waits in the locking statement.
        const bool locking = countComes(address,
                                        "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm'"
                                        " AND wait_event_type = 'Lock' AND query LIKE '%atm_lock_accounts%';");
        // Its connection did not give up waiting for a reply: no other of its
        // sessions waits still.
        const std::string waiting = psql(address, kMachineWaits);
        releaseHeld(address, holder);
        ASSERT_TRUE(locking) << machine.screen();
        EXPECT_EQ(waiting, "1\n");
        EXPECT_TRUE(machine.waitFor("    已成功存入：5\n")) << machine.screen();
        EXPECT_TRUE(has(machine.screen(), kBusy)) << machine.screen();
        machine.type("3\r");
        EXPECT_TRUE(machine.waitFor(std::string("    当前帐户的余额为：") + row.balance + "\n")) << machine.screen();
        EXPECT_EQ(psql(address, "SELECT count(*) FROM atm_journal WHERE account = '123456';"),
                  std::string(row.postings) + "\n");
    }
}

// The locked way waits for an account's lock 5 s at most (the lock
// timeout), then rolls back and tries again, long before a reply missing
// for 20 s would be taken for a lost connection: the machine's wait in the
// locking statement starts afresh, in a new transaction, within seconds.
TEST_F(Network, TheLockedWayWaitsForALockFiveSecondsAtMostBeforeItTriesAgain) {
    const std::string address = bank_.address();
    const std::string kWaiting = "SELECT xact_start FROM pg_stat_activity WHERE application_name = 'atm'"
                                 " AND wait_event_type = 'Lock' AND query LIKE '%atm_lock_accounts%';";
    TerminalRun machine(ATM_FAST_PROGRAM, folder_.path(), bank_.env());
    ASSERT_TRUE(atTheMenu(machine, "123456", "1234")) << machine.screen();
    std::thread holder = holdAccount(address, "901120");
    ASSERT_TRUE(countComes(address, kHolding));
    machine.type("4\r901120\r5\r");
    // The first wait, then another one after it (up to 12 s: more than the
    // 5 s lock timeout with room for a busy machine, less than 20 s).
    std::string first, again;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (first.empty() && std::chrono::steady_clock::now() < deadline) first = psql(address, kWaiting);
    const auto seen = std::chrono::steady_clock::now();
    while ((again.empty() || again == first) && std::chrono::steady_clock::now() < seen + std::chrono::seconds(12)) {
        again = psql(address, kWaiting);
    }
    releaseHeld(address, holder);
    ASSERT_FALSE(first.empty()) << "the machine never waited for the lock: " << machine.screen();
    EXPECT_TRUE(!again.empty() && again != first) << "still the first wait: " << first;
    EXPECT_TRUE(machine.waitFor("    转账成功！\n")) << machine.screen();
}

// `export DIR --retire` retires the database in the transaction of its
// snapshot: a transfer that was waiting then (here for an account another
// session holds) finds the bank retired when it goes on, and posts nothing;
// every machine and operator's command refuses the database from then on,
// naming the folder and never the password; the folder carries no mark of a
// moved bank and serves the same balances. No balance is taken from both.
TEST_F(Network, AnExportAskedToRetireTheDatabaseLeavesOnlyTheFolder) {
    const std::string address = bank_.address();
    ScratchFolder out;
    std::thread holder = holdAccount(address, "901120");
    ASSERT_TRUE(countComes(address, kHolding));
    ChildResult waiting, exported;
    std::thread machine([&] { waiting = bank_.machine("123456\n1234\n4\n901120\n10\n6\n"); });
    const bool machineWaits = countComes(address, kMachineWaits);
    std::thread exporter([&] { exported = bank_.admin({"export", out.path(), "--retire"}); });
    // The export waits for the held account's table, and the transfer, once
    // its lock timeout has sent it round again, waits behind the export.
    const bool queued = countComes(address, "SELECT count(*) FROM pg_locks WHERE locktype = 'relation' AND NOT granted;", "2");
    releaseHeld(address, holder);
    exporter.join();
    machine.join();
    ASSERT_TRUE(machineWaits && queued) << waiting.out << exported.err;
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_TRUE(has(exported.out, "已导出 3 个账户，总余额 150")) << exported.out;
    EXPECT_EQ(waiting.exitCode, 1);
    EXPECT_FALSE(has(waiting.out, "    转账成功！\n")) << waiting.out;
    EXPECT_TRUE(has(waiting.err, kRetired) && has(waiting.err, out.path())) << waiting.err;
    EXPECT_EQ(out.listing(), ".atm-bank.lock .atm-temp/ 123456.txt 158100.txt 901120.txt");
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"list"}, {"release", "123456"}, {"export", out.path() + "-again"}}) {
        const ChildResult refused = bank_.admin(command);
        EXPECT_EQ(refused.exitCode, 1) << command[0];
        EXPECT_TRUE(has(refused.err, kRetired) && has(refused.err, out.path())) << command[0] << "\n" << refused.err;
        EXPECT_FALSE(has(refused.err, "SeCrEt")) << refused.err;
    }
    const ChildResult database = bank_.machine("123456\n1234\n2\n30\n6\n");
    EXPECT_EQ(database.exitCode, 1);
    EXPECT_TRUE(has(database.err, kRetired)) << database.err;
    EXPECT_FALSE(has(database.out, "已成功取出")) << database.out;
    const ChildResult folder =
        runProgram(ATM_FAST_PROGRAM, out.path(), "123456\n1234\n2\n30\n3\n6\n", {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8"});
    EXPECT_EQ(folder.exitCode, 0) << folder.err;
    EXPECT_TRUE(has(folder.out, "    当前帐户的余额为：70\n")) << folder.out;
}

// An operator's write started before `export --retire` (its program past
// its start, waiting for the password typed) and sent once the export
// waits for the accounts' table (held by another session): it waits behind
// the export, then is refused, naming the folder, with nothing written on
// the retired database.
TEST_F(Network, AnOperatorsWriteSentAfterTheRetirementIsRefused) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        const char* input;
        const char* written;  // SQL counting what the write would have left
    };
    const Row rows[] = {
        {"passwd", {"passwd", "123456"}, "4321\n4321\n", "SELECT count(*) FROM atm_writes WHERE kind = 'password';"},
        {"open", {"open", "777777", "5"}, "pw\npw\n", "SELECT count(*) FROM atm_accounts WHERE number = '777777';"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder folder;
        folder.writeAccount("123456", "1234", "100");
        TestBank bank;
        std::string why;
        ASSERT_TRUE(bank.open(kEngines[1], folder, why)) << why;
        std::promise<void> go;
        const std::shared_future<void> gate = go.get_future().share();
        ChildResult written;
        std::vector<std::string> command = {ATM_ADMIN_PROGRAM};
        command.insert(command.end(), row.args.begin(), row.args.end());
        std::thread writer([&] { written = runCommandGated(command, folder.path(), row.input, bank.env(), gate); });
        // Past its start: the last question before the passwords, whether the
        // number may be changed, asked.
        const bool started = countComes(bank.address(),
                                        "SELECT count(*) FROM pg_stat_activity WHERE state = 'idle'"
                                        " AND query LIKE '%FROM atm_accounts WHERE number = $1%' AND pid <> pg_backend_pid();");
        std::thread holder = holdAccount(bank.address(), "123456");
        const bool held = countComes(bank.address(), kHolding);
        ScratchFolder out;
        ChildResult exported;
        std::thread exporter([&] { exported = bank.admin({"export", out.path(), "--retire"}); });
        const bool exportWaits = countComes(
            bank.address(), "SELECT count(*) FROM pg_locks WHERE locktype = 'relation' AND NOT granted;", "1");
        go.set_value();
        const bool writeWaits = countComes(
            bank.address(), "SELECT count(*) FROM pg_locks WHERE locktype = 'relation' AND NOT granted;", "2");
        releaseHeld(bank.address(), holder);
        exporter.join();
        writer.join();
        ASSERT_TRUE(started && held && exportWaits && writeWaits);
        EXPECT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_EQ(written.exitCode, 1) << written.out << written.err;
        EXPECT_TRUE(has(written.err, kRetired) && has(written.err, "\n" + out.path() + "\n")) << written.err;
        EXPECT_EQ(psql(bank.address(), row.written), "0\n");
    }
}

namespace {

// The try's slot-taking statement, held inside its transaction until another
// session waits for a lock on the accounts' table (or 30 s have passed): the
// account's lock is the try's until then, so that a retirement asked
// meanwhile commits between the try's slot and its verdict.
const char kHoldSlots[] = R"(
CREATE FUNCTION test_hold_slot() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  FOR i IN 1..1500 LOOP
    EXIT WHEN EXISTS (SELECT 1 FROM pg_locks WHERE relation = 'atm_accounts'::regclass AND NOT granted
                      AND database = (SELECT oid FROM pg_database WHERE datname = current_database()));
    PERFORM pg_sleep(0.02);
  END LOOP;
  RETURN NEW;
END $$;
CREATE TRIGGER test_hold_slot BEFORE INSERT ON atm_try_slots FOR EACH ROW EXECUTE FUNCTION test_hold_slot();
)";

// What the retired database holds that its folder does not: account
// 123456's password and balance (as "password balance"), its count of wrong
// tries, and the writes and try slots made after the retirement (a slot
// lasts 20 s from its transaction's start).
std::string heldAfterRetiring(const std::string& address) {
    return psql(address,
                "SELECT a.password || ' ' || a.balance::text || ' tries ' || (SELECT count(*) FROM atm_tries)"
                " || ' written after ' || ((SELECT count(*) FROM atm_writes w WHERE w.at > r.at)"
                " + (SELECT count(*) FROM atm_try_slots s WHERE s.expires > r.at + interval '20 seconds'))"
                " FROM atm_accounts a, atm_retired r WHERE a.number = '123456';");
}

}  // namespace

// A machine in the middle of a visit when `export DIR --retire` retires the
// database: the password it types then is neither a login nor a wrong try on
// the retired database, and a new password it types then is not written
// there; the machine is refused naming the folder, and the database keeps
// what the folder got. Rows: a machine at the password prompt; a machine at
// the new password prompts; a machine whose try took its slot before the
// retirement and is decided after it; a machine at the menu that then
// deposits or withdraws on the balance it read before.
TEST(Retiring, AMachineInAVisitIsRefusedAndWritesNothingOnTheRetiredDatabase) {
    enum class Place { passwordPrompt, newPasswordPrompt, deciding, menu };
    struct Row {
        const char* name;
        Place place;
        const char* typed;  // after (or while) the retirement commits
        const char* never;  // what the machine never shows then
    };
    const Row rows[] = {
        {"the right password at the password prompt", Place::passwordPrompt, "1234", "    请输入操作数字编号："},
        {"a wrong password at the password prompt", Place::passwordPrompt, "wrong", kWrongPassword.c_str()},
        {"a new password at the new password prompts", Place::newPasswordPrompt, "newpw", "密码修改成功"},
        {"the right password decided after the retirement", Place::deciding, "1234", "    请输入操作数字编号："},
        {"a wrong password decided after the retirement", Place::deciding, "wrong", kWrongPassword.c_str()},
        {"a deposit at the menu", Place::menu, "1\r5", "已成功存入"},
        {"a withdrawal at the menu", Place::menu, "2\r30", "已成功取出"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder source, out;
        source.writeAccount("123456", "1234", "100");
        source.writeAccount("901120", "8888", "50");
        TestBank bank;
        std::string why;
        ASSERT_TRUE(bank.open(kEngines[1], source, why)) << why;
        const std::string address = bank.address();
        ChildResult exported;
        std::string shown, refusal;
        if (row.place == Place::deciding) {
            ASSERT_EQ(psql(address, kHoldSlots), "");
            ChildResult piped;
            std::thread machine([&] { piped = bank.machine(std::string("123456\n") + row.typed + "\n3\n6\n"); });
            const bool holding =
                countComes(address, "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'atm' AND wait_event = 'PgSleep';");
            // The export waits for the try's lock on the accounts' table,
            // which lets the try go on.
            if (holding) exported = bank.admin({"export", out.path(), "--retire"});
            machine.join();
            ASSERT_TRUE(holding) << piped.out << piped.err;
            EXPECT_EQ(piped.exitCode, 1);
            shown = piped.out;
            refusal = piped.err;
        } else {
            TerminalRun run(ATM_FAST_PROGRAM, source.path(), bank.env());
            ASSERT_TRUE(run.waitFor("    请输入您的账号："));
            run.type("123456\r");
            ASSERT_TRUE(run.waitForKeyMode());
            if (row.place == Place::menu) {
                run.type("1234\r");
                ASSERT_TRUE(run.waitFor("    请输入操作数字编号："));
            }
            if (row.place == Place::newPasswordPrompt) {
                run.type("1234\r");
                ASSERT_TRUE(run.waitFor("    请输入操作数字编号："));
                run.type("5\r");
                ASSERT_TRUE(run.waitForKeyMode());
                run.type("1234\r");
                ASSERT_TRUE(run.waitFor("    请输入您的新密码："));
                ASSERT_TRUE(run.waitForKeyMode());
            }
            exported = bank.admin({"export", out.path(), "--retire"});
            const std::size_t before = run.screen().size();
            run.type(std::string(row.typed) + "\r");
            if (row.place == Place::newPasswordPrompt) {
                ASSERT_TRUE(run.waitFor("    请再次输入您的新密码：")) << run.screen();
                run.type(std::string(row.typed) + "\r");
            }
            EXPECT_TRUE(run.waitFor(kRetired, 10000)) << run.screen();
            shown = run.screen().substr(before);
            refusal = shown;
        }
        ASSERT_EQ(exported.exitCode, 0) << exported.err;
        EXPECT_TRUE(has(refusal, kRetired) && has(refusal, out.path())) << refusal;
        EXPECT_FALSE(has(shown, row.never)) << shown;
        // The folder is the bank, as the retirement found it; the database
        // holds the same and nothing more.
        const AccountLines copy = splitAccountFile(out.read("123456.txt"));
        EXPECT_EQ(copy.balance, "100");
        EXPECT_EQ(heldAfterRetiring(address), copy.password + " 100 tries 0 written after 0\n");
        EXPECT_EQ(out.read(".123456.tries"), "<missing>");
    }
}

namespace {

// An `open` of 888 made while an import of 0888 is under way (its insert
// held by another session) is refused once the import commits, as it is
// after: no two accounts of one value, whichever comes first.
TEST_F(Network, AnOpenDuringAnImportMakesNoTwoAccountsOfOneValue) {
    const std::string& address = bank_.address();
    std::thread holder = holdIn(address, "INSERT INTO atm_accounts (number, password, balance) VALUES ('0888', 'x', 0)");
    ASSERT_TRUE(countComes(address, kHolding));
    ScratchFolder hand;
    hand.writeAccount("0888", "pw", "10");
    ChildResult imported;
    std::thread importing([&] { imported = bank_.admin({"import", hand.path()}); });
    const char kWaiting[] = "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock';";
    EXPECT_TRUE(countComes(address, kWaiting));
    ChildResult opened;
    std::thread opening([&] { opened = bank_.admin({"open", "888", "5"}, "pw\npw\n"); });
    // The open ends, or waits for the import.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline && psql(address, kWaiting) != "2\n") {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    releaseHeld(address, holder);
    opening.join();
    importing.join();
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(psql(address, "SELECT string_agg(number, ' ' ORDER BY number) FROM atm_accounts WHERE number IN ('888', '0888');"),
              "0888\n")
        << opened.err;
    EXPECT_EQ(opened.exitCode, 1) << opened.err;
}

}  // namespace

namespace {

// An export refused for an account the folder cannot hold names its number,
// a text of the server's, with its control characters made visible.
TEST_F(Network, AnExportRefusedNamesTheNumberMadeVisible) {
    ASSERT_EQ(psql(bank_.address(), "INSERT INTO atm_accounts (number, password, balance) VALUES (E'7\\u009b2J', 'p w', 5);"),
              "");
    ScratchFolder out;
    const ChildResult r = bank_.admin({"export", out.file("bank")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(has(r.err, "7\\xc2\\x9b2J\n")) << r.err;
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
}

}  // namespace
