// The address a folder moved into the database names, and what the database
// engine takes as a number: the folder's rule, in UTF-8
// text as the server checks it. A number the server would refuse must read
// as no account, never as a server error that ends the machine.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>

#include "addressHosts.h"
#include "postgresEntry.h"
#include "session.h"
#include "text.h"

namespace {

TEST(DatabaseText, NumbersTheServerTakes) {
    struct Row {
        const char* name;
        std::string number;
        bool possible;
    };
    const Row rows[] = {
        {"digits", "123456", true},
        {"two-byte character", "\xc3\xa9", true},
        {"three-byte character", "\xe8\xb4\xa6", true},
        {"four-byte character", "\xf0\x9f\x98\x80", true},
        {"the last character", "\xf4\x8f\xbf\xbf", true},
        {"GBK bytes", "\xd5\xcb\xba\xc5", false},
        {"overlong two bytes", "\xc0\x80", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", false},
        {"lead byte F5", "\xf5\x80\x80\x80", false},
        {"cut short", "12\xe8\xb4", false},
        {"lone continuation", "\x80", false},
        {"NUL", std::string("12\0", 3), false},
        {"empty", "", false},
        {"leading dot", ".123", false},
        {"slash", "1/2", false},
    };
    for (const Row& row : rows) EXPECT_EQ(bank::possibleNumber(row.number), row.possible) << row.name;
}

// libpq's reading of an address: the keywords that choose the server, the
// database and the role, and the password.
std::map<std::string, std::string> readByLibpq(const std::string& address) {
    std::map<std::string, std::string> read;
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(address.c_str(), &error);
    PQfreemem(error);
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        const std::string key = o->keyword;
        if (o->val && *o->val && (key == "host" || key == "hostaddr" || key == "port" || key == "dbname" || key == "user" ||
                                  key == "password")) {
            read[key] = o->val;
        }
    }
    PQconninfoFree(options);
    if (options == nullptr) read["unreadable"] = address;
    return read;
}

// The URI of an address is taken by ATM_BANK as an address of the database
// engine, and libpq reads it back as the same server, database and role,
// without the password.
TEST(DatabaseText, TheAddressShownIsOneATM_BANKTakes) {
    struct Row {
        const char* name;
        std::string address;
    };
    const Row rows[] = {
        {"the defaults", "postgresql:///atm"},
        {"no database", "postgresql://"},
        {"a host and port", "postgresql://db.example:5433/atm"},
        {"a role and its password", "postgresql://atm:SeCrEt-77@db.example/atm"},
        {"a socket folder", "postgresql://atm:SeCrEt-77@/bank?host=/tmp/atm-pg.x1&port=6432"},
        {"a port alone", "postgresql:///atm?port=5433"},
        {"several hosts", "postgresql://a.example:5432,b.example:5433/atm"},
        {"an IPv6 address", "postgresql://[::1]:5432/atm"},
        {"a numeric address", "postgresql:///atm?hostaddr=127.0.0.1"},
        {"key-value words", "host=/var/run/postgresql port=5432 dbname=atm user=teller"},
        {"a database name to encode", "postgresql:///my%20bank%2Fone"},
        {"a role to encode", "postgresql://t%40ller@/atm"},
    };
    for (const Row& row : rows) {
        const std::string uri = pg::Session(row.address).uri();
        bool taken = false;
        for (const std::string& scheme : bank::postgresEntry().schemes) taken = taken || uri.compare(0, scheme.size(), scheme) == 0;
        EXPECT_TRUE(taken) << row.name << ": " << uri;
        std::map<std::string, std::string> expected = readByLibpq(row.address);
        expected.erase("password");
        // A numeric address is named as the host.
        if (expected.count("hostaddr") != 0 && expected.count("host") == 0) expected["host"] = expected["hostaddr"];
        expected.erase("hostaddr");
        EXPECT_EQ(readByLibpq(uri), expected) << row.name << ": " << uri;
        EXPECT_EQ(uri.find("SeCrEt"), std::string::npos) << row.name << ": " << uri;
    }
}

}  // namespace

namespace {

// libpq's words about an address it cannot read quote the address, or the
// piece it stopped at: none of a password reaches the screen, however it is
// written, while a one-character quote ("]") stays.
TEST(DatabaseText, WordsAboutAnAddressShowNoPassword) {
    struct Row {
        const char* name;
        std::string address, words, shown;
    };
    const Row rows[] = {
        {"the whole address quoted", "postgresql://atm:SeCrEt@[::1",
         "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
         "\"postgresql://atm:SeCrEt@[::1\"",
         "end of string reached when looking for matching \"]\" in IPv6 host address in URI: \"***\""},
        {"the password quoted alone", "postgresql://atm:SeCrEt%ZZ@h/bank",
         "invalid percent-encoded token: \"SeCrEt%ZZ\"", "invalid percent-encoded token: \"***\""},
        {"a password holding a quote", "postgresql://atm:Se\"Cr@[::1",
         "in URI: \"postgresql://atm:Se\"Cr@[::1\"", "in URI: \"***\""},
        {"a password holding an at sign", "postgresql://atm:Se@Cr@h:x/bank", "invalid port: Se@Cr@h:x",
         "invalid port: ***@h:x"},
        {"a password in the query, unquoted", "postgresql://h/bank?password=SeCrEt&sslmode=x",
         "invalid sslmode value: x, password SeCrEt", "invalid sslmode value: x, password ***"},
        {"no password", "postgresql://h:x/bank", "invalid port number: \"x\"", "invalid port number: \"x\""},
    };
    for (const Row& row : rows) {
        const std::string shown = pg::addressHosts::withoutSecrets(row.words, row.address);
        EXPECT_EQ(shown, row.shown) << row.name;
        EXPECT_EQ(shown.find("SeCrEt"), std::string::npos) << row.name;
    }
}

}  // namespace
