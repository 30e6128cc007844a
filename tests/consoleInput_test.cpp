// Formatted reads (what is taken, what is discarded, what stays for the next
// prompt) and the masked password entry (keys in, text and echo out).
#include <gtest/gtest.h>

#include <sstream>

#include "consoleInput.h"

namespace {

using consoleInput::Read;

// Shows what a read left on the stream by taking one more word from it. A result other than ok, a
// refused word included, comes back as "<end>", so that text in a row means no usable word
// followed.
std::string nextWord(std::istream& in) {
    std::string word;
    return consoleInput::readWord(in, word) == Read::ok ? word : "<end>";
}

TEST(FormattedReads, WholeNumbers) {
    struct Row {
        const char* input;
        Read result;
        int value;
        const char* left;  // the next word after the read
    };
    // Blanks and line ends before the word are passed over, so "  \n\t 6 50" gives 6 and leaves
    // "50". The number must fill its word: 1.5 is refused whole rather than read as 1 with ".5"
    // left for the next prompt. 99999999999 does not fit a 32-bit int and is refused like letters
    // are, while input holding nothing but blanks counts as its end.
    const Row rows[] = {
        {"3\n", Read::ok, 3, "<end>"},
        {"  \n\t 6 50\n", Read::ok, 6, "50"},
        {"-1", Read::ok, -1, "<end>"},
        {"+2 x", Read::ok, 2, "x"},
        // A word that is not wholly a whole number is discarded whole.
        {"1.5 4", Read::invalid, 0, "4"},
        {"2+50 4", Read::invalid, 0, "4"},
        {"3x 4", Read::invalid, 0, "4"},
        {"abc 4", Read::invalid, 0, "4"},
        {"99999999999 4", Read::invalid, 0, "4"},
        {"", Read::end, 0, "<end>"},
        {"   \n\n", Read::end, 0, "<end>"},
    };
    for (const Row& r : rows) {
        // A stream for each row, so that a word one row leaves behind cannot be read by the next.
        std::istringstream in(r.input);
        int value = 0;
        EXPECT_EQ(consoleInput::readWholeNumber(in, value), r.result) << "input '" << r.input << "'";
        // The 0 in the other rows is a filler: what a failed read leaves in `value` is not checked
        // here.
        if (r.result == Read::ok) {
            EXPECT_EQ(value, r.value) << "input '" << r.input << "'";
        }
        // Has to follow the read under test, since it takes a word from the same stream.
        EXPECT_EQ(nextWord(in), r.left) << "input '" << r.input << "'";
    }
}

TEST(FormattedReads, Amounts) {
    struct Row {
        const char* input;
        Read result;
        const char* value;
        const char* left;
    };
    // The rows fix which refusal wins. A minus sign comes before size, so -1e39 is negative and
    // not tooLarge, and -0 is negative too. Seven significant digits are imprecise wherever the
    // point stands: 1234567 and 0.0000001234567 alike, leading zeros not counted. 3.4e38 is still
    // taken and 1e39 is tooLarge; 1e-38 is already tooSmall. An exponent as huge as 999999999 gets
    // the same range answers, but one without digits, as in "1e", is invalid.
    const Row rows[] = {
        {"50\n", Read::ok, "50", "<end>"},
        {"0.5 6", Read::ok, "0.5", "6"},
        {"1e3", Read::ok, "1000", "<end>"},
        {".5", Read::ok, "0.5", "<end>"},
        {"3.4e38", Read::ok, "340000000000000000000000000000000000000", "<end>"},
        {"-20", Read::negative, "", "<end>"},
        {"-0 6", Read::negative, "", "6"},
        {"-0.5 6", Read::negative, "", "6"},
        {"1234567 6", Read::imprecise, "", "6"},
        {"0.0000001234567", Read::imprecise, "", "<end>"},
        {"1e-40 6", Read::tooSmall, "", "6"},
        {"1e-38 6", Read::tooSmall, "", "6"},
        {"1e-999999999 6", Read::tooSmall, "", "6"},
        {"12abc 6", Read::invalid, "", "6"},
        {"1,000 6", Read::invalid, "", "6"},
        {"0x20 6", Read::invalid, "", "6"},
        {"abc 6", Read::invalid, "", "6"},
        {"1e39 6", Read::tooLarge, "", "6"},
        {"1e999999999 6", Read::tooLarge, "", "6"},
        {"-1e39 6", Read::negative, "", "6"},
        {"1e 6", Read::invalid, "", "6"},
        {"inf 6", Read::invalid, "", "6"},
        {"nan 6", Read::invalid, "", "6"},
        {"", Read::end, "", "<end>"},
    };
    for (const Row& r : rows) {
        std::istringstream in(r.input);
        decimal::Number value;
        EXPECT_EQ(consoleInput::readAmount(in, value), r.result) << "input '" << r.input << "'";
        if (r.result == Read::ok) {
            // Compared as text, which is written out without an exponent: 1e3 becomes "1000", and
            // ".5" gains its leading zero.
            EXPECT_EQ(decimal::text(value), r.value) << "input '" << r.input << "'";
        }
        EXPECT_EQ(nextWord(in), r.left) << "input '" << r.input << "'";
    }
}

TEST(FormattedReads, AWordLongerThanOneKibibyteIsRefusedWhole) {
    // The refused word must be consumed to its last digit. If the read stopped at the bound, the
    // rest of the sevens would be taken as the next answer instead of 42.
    std::istringstream in(std::string(5000, '7') + " 42");
    std::string word = "unchanged";
    EXPECT_EQ(consoleInput::readWord(in, word), Read::invalid);
    // A refused word leaves the caller's string as it was, with no cut-off part of the input in
    // it.
    EXPECT_EQ(word, "unchanged");
    EXPECT_EQ(nextWord(in), "42");
    // The bound itself is allowed: a word of exactly kMaxWord characters is read whole.
    std::istringstream exact(std::string(consoleInput::kMaxWord, 'x'));
    EXPECT_EQ(consoleInput::readWord(exact, word), Read::ok);
    EXPECT_EQ(word.size(), consoleInput::kMaxWord);
}

// A menu choice, then an amount read on the same stream: the line end that
// closed the choice is not an empty answer, any further line end is.
TEST(FormattedReads, AnEmptyLineAtAnAmountIsAnAnswerOfItsOwn) {
    struct Row {
        const char* input;
        Read result;
        const char* left;  // the next word after the amount's read
    };
    // CR LF counts as one line end: in "1\r\n50\r\n" the pair closes the choice and 50 is read,
    // where counting two would give an empty answer. A lone CR is a line end as well, so "1\r\r6"
    // holds an empty answer. Blanks before a line end change nothing, and "1\n" has just the
    // closing line end, so the amount's read meets the end of input.
    const Row rows[] = {
        {"1\n\n6", Read::empty, "6"},
        {"1\r\n\r\n6", Read::empty, "6"},
        {"1\r\r6", Read::empty, "6"},
        {"1 \t\n  \n6", Read::empty, "6"},
        {"1 50\n", Read::ok, "<end>"},
        {"1\n50 6", Read::ok, "6"},
        {"1\r\n50\r\n", Read::ok, "<end>"},
        {"1\n", Read::end, "<end>"},
        {"1\nabc\n", Read::invalid, "<end>"},
    };
    for (const Row& r : rows) {
        std::istringstream in(r.input);
        int choice = 0;
        // An assertion that stops the test, because the amount's read below depends on the choice
        // having been read from this stream first.
        ASSERT_EQ(consoleInput::readWholeNumber(in, choice), Read::ok) << "input '" << r.input << "'";
        decimal::Number amount;
        EXPECT_EQ(consoleInput::readAmount(in, amount), r.result) << "input '" << r.input << "'";
        EXPECT_EQ(nextWord(in), r.left) << "input '" << r.input << "'";
    }
    // With no earlier read on the stream there is no line end to forgive, so the first one is
    // already an empty answer. Blank::answers asks for this; nextWord reads without it and passes
    // over leading line ends.
    std::istringstream fresh("\n7");
    std::string word;
    EXPECT_EQ(consoleInput::readWord(fresh, word, consoleInput::Blank::answers), Read::empty)
        << "a line end with no answer before it";
}

TEST(FormattedReads, WordsTakeOneTokenAndLeaveTheRest) {
    // Blanks, tabs, LF and CR LF all separate words. "../x" and "c:y" come through unchanged: this
    // read does not judge what a word contains.
    std::istringstream in("\n\n  123456 901120\r\n../x\tc:y");
    for (const char* expected : {"123456", "901120", "../x", "c:y", "<end>"}) EXPECT_EQ(nextWord(in), expected);
}

TEST(MaskedEntry, PipedLineFeedAndTerminalEndKey) {
    struct Row {
        const char* name;
        std::string keys;
        consoleInput::EntryKeys ends;
        std::string text;
        bool complete;
    };
    // The two ways an entry can end besides CR: a line feed for piped input, Ctrl-D for a
    // terminal. The flags not set here keep their defaults.
    consoleInput::EntryKeys pipe, terminal;
    pipe.lineFeedEnds = true;
    terminal.endOfInputKey = true;
    // Ctrl-D ends the input when no key stands at that moment, whether none was typed or all were
    // erased, as in "1\b\x04". After a standing key the terminal drops it without storing it. An
    // entry ended by Ctrl-D is not complete, which tells it from an empty one closed with Enter.
    const Row rows[] = {
        {"pipe: LF ends", "1234\nx", pipe, "1234", true},
        {"pipe: CR ends", "1234\rx", pipe, "1234", true},
        {"terminal: ctrl-d on empty ends input", "\x04", terminal, "", false},
        {"terminal: ctrl-d after a key is ignored", "1\x04\r", terminal, "1", true},
        {"pipe: ctrl-d is a key like any other", "1\x04\n", pipe, "1\x04", true},
        {"terminal: ctrl-d after erasing all ends input", "1\b\x04", terminal, "", false},
    };
    for (const Row& r : rows) {
        std::size_t at = 0;
        std::ostringstream echo;
        // The key source hands out one byte per call and -1 once the keys run out. The cast to
        // unsigned char matters where char is signed: byte 0xff would otherwise be -1 and look
        // like the end of input.
        consoleInput::Entry entry = consoleInput::maskedEntry(
            [&] { return at < r.keys.size() ? static_cast<unsigned char>(r.keys[at++]) : -1; }, echo, r.ends);
        EXPECT_EQ(entry.text, r.text) << "row " << r.name;
        EXPECT_EQ(entry.complete, r.complete) << "row " << r.name;
    }
}

TEST(MaskedEntry, AnOverlongEntryKeepsBoundedMemoryAndIsMarked) {
    const std::string keys = std::string(100000, 'k') + "\r";
    std::size_t at = 0;
    std::ostringstream echo;
    consoleInput::Entry entry = consoleInput::maskedEntry(
        [&] { return at < keys.size() ? static_cast<unsigned char>(keys[at++]) : -1; }, echo);
    EXPECT_TRUE(entry.complete);
    // One byte more than the bound is kept as the mark of an over-long entry. The other keys are
    // dropped, yet the entry still runs on to its CR, so none of them spill into the next prompt.
    EXPECT_EQ(entry.text.size(), consoleInput::kMaxWord + 1);
    EXPECT_TRUE(storedPassword::isOverlong(entry.text));
    EXPECT_FALSE(storedPassword::isOverlong(std::string(consoleInput::kMaxWord, 'k')));
}

// Keys typed past the bound and then erased: the entry is over-long while
// more than kMaxWord keys stand, and exactly the kept keys once within it.
TEST(MaskedEntry, ErasingKeysPastTheBoundKeepsTheEntryOverlong) {
    struct Row {
        const char* name;
        std::size_t typed;
        std::size_t erased;
        std::size_t kept;
    };
    const std::size_t bound = consoleInput::kMaxWord;
    // Keys that were not stored must still be counted. With ten typed past the bound and nine
    // erased, bound + 1 keys stand; erasing from the stored text alone would leave bound - 8, and
    // a shortened entry would pass as a valid one.
    const Row rows[] = {
        {"two past the bound, one erased", bound + 2, 1, bound + 1},
        {"ten past the bound, nine erased", bound + 10, 9, bound + 1},
        {"ten past the bound, ten erased", bound + 10, 10, bound},
        {"one past the bound, one erased", bound + 1, 1, bound},
        {"ten past the bound, twelve erased", bound + 10, 12, bound - 2},
    };
    for (const Row& r : rows) {
        std::string keys;
        // Varying letters let the comparison below check which keys were kept as well as how many.
        for (std::size_t i = 0; i < r.typed; ++i) keys += static_cast<char>('a' + i % 26);
        keys += std::string(r.erased, '\b') + "\r";
        std::size_t at = 0;
        std::ostringstream echo;
        consoleInput::Entry entry = consoleInput::maskedEntry(
            [&] { return at < keys.size() ? static_cast<unsigned char>(keys[at++]) : -1; }, echo);
        EXPECT_TRUE(entry.complete) << "row " << r.name;
        EXPECT_EQ(entry.text, keys.substr(0, r.kept)) << "row " << r.name;
        EXPECT_EQ(storedPassword::isOverlong(entry.text), r.typed - r.erased > bound) << "row " << r.name;
    }
}

TEST(MaskedEntry, KeysInTextAndEchoOut) {
    struct Row {
        const char* name;
        std::string keys;
        std::string text;
        std::string echo;
        bool complete;
    };
    // Each erased star is echoed as "\b \b": back, a space over it, back again. Backspace or
    // Ctrl-U on an empty entry echoes nothing, so the prompt before it is not eaten. Without
    // lineFeedEnds or endOfInputKey, LF and Ctrl-D are stored like other keys. When keys run out
    // before Enter, the text so far is returned, not complete, and no line end is echoed. "\x15"
    // "12" is split because a hex escape would swallow the digits after it.
    const Row rows[] = {
        {"plain", "1234\r", "1234", "****\n", true},
        {"empty", "\r", "", "\n", true},
        {"backspace on empty", "\b\b\r", "", "\n", true},
        {"three keys one backspace", "abc\b\r", "ab", "***\b \b\n", true},
        {"line feed stored", "a\nb\r", "a\nb", "***\n", true},
        {"tab and escape stored", "\t\x1b\r", "\t\x1b", "**\n", true},
        {"two-value key", std::string("\xe0H\r"), std::string("\xe0H"), "**\n", true},
        {"space inside", "new pass\r", "new pass", "********\n", true},
        {"stops at enter", "12\r34\r", "12", "**\n", true},
        {"keys run out", "12", "12", "**", false},
        {"ctrl-d stored when it does not end input", "a\x04\r", "a\x04", "**\n", true},
        {"ctrl-u clears the entry and its stars", "bad\x15" "12\r", "12", "***\b \b\b \b\b \b**\n", true},
        {"ctrl-u on empty", "\x15\r", "", "\n", true},
    };
    for (const Row& r : rows) {
        std::size_t at = 0;
        std::ostringstream echo;
        consoleInput::Entry entry = consoleInput::maskedEntry(
            [&] { return at < r.keys.size() ? static_cast<unsigned char>(r.keys[at++]) : -1; }, echo);
        EXPECT_EQ(entry.text, r.text) << "row " << r.name;
        EXPECT_EQ(echo.str(), r.echo) << "row " << r.name;
        EXPECT_EQ(entry.complete, r.complete) << "row " << r.name;
    }
}

// Each character of the console's encoding is one star, and Backspace
// erases all its bytes; the bytes stored are the keys' as typed.
TEST(MaskedEntry, CharactersOfTheConsolesEncoding) {
    using platform::Encoding;
    struct Row {
        const char* name;
        Encoding encoding;
        std::string keys;
        std::string text;
        std::string echo;
    };
    // Bytes that form no whole character count one by one: in UTF-8, 0xd6 followed by 0xd0 gives
    // two stars, and a lead cut short by "a" stays when Backspace takes the "a". In GBK a second
    // byte may look like ASCII, such as 0x40 after 0x81, and still belongs to its character.
    // Ctrl-U over 中 and é removes five bytes but wipes two stars.
    const Row rows[] = {
        {"utf-8: é is one star", Encoding::utf8, "caf\xc3\xa9\r", "caf\xc3\xa9", "****\n"},
        {"utf-8: é then backspace leaves no byte of it", Encoding::utf8, "a\xc3\xa9\b\r", "a", "**\b \b\n"},
        {"utf-8: 中 (three bytes) erased whole", Encoding::utf8, "\xe4\xb8\xad\b1\r", "1", "*\b \b*\n"},
        {"utf-8: four bytes, one star", Encoding::utf8, "\xf0\x9f\x98\x80x\r", "\xf0\x9f\x98\x80x", "**\n"},
        {"utf-8: a stray continuation byte is a character", Encoding::utf8, "\xa9\xa9\b\r", "\xa9", "**\b \b\n"},
        {"utf-8: a lead cut short by ASCII", Encoding::utf8, "\xc3" "a\b\r", "\xc3", "**\b \b\n"},
        {"utf-8: GBK bytes stay bytes", Encoding::utf8, "\xd6\xd0\r", "\xd6\xd0", "**\n"},
        {"gbk: 中 is two bytes, one star", Encoding::gbk, "\xd6\xd0\xce\xc4\b\r", "\xd6\xd0", "**\b \b\n"},
        {"gbk: a trail byte in the ASCII range", Encoding::gbk, "\x81\x40\b\r", "", "*\b \b\n"},
        {"gbk: gb18030's four bytes", Encoding::gbk, "\x81\x30\x81\x30\b\r", "", "*\b \b\n"},
        {"gbk: ASCII after a whole character", Encoding::gbk, "\xd6\xd0" "1\r", "\xd6\xd0" "1", "**\n"},
        {"gbk: 0x80 and 0xff stand alone", Encoding::gbk, "\x80\xff\r", "\x80\xff", "**\n"},
        {"utf-8: ctrl-u takes 中 and é whole, a star each", Encoding::utf8, "\xe4\xb8\xad\xc3\xa9\x15" "1\r", "1", "**\b \b\b \b*\n"},
        {"gbk: ctrl-u takes 中 whole", Encoding::gbk, "\xd6\xd0\x15\r", "", "*\b \b\n"},
    };
    for (const Row& r : rows) {
        consoleInput::EntryKeys keys;
        keys.encoding = r.encoding;
        std::size_t at = 0;
        std::ostringstream echo;
        consoleInput::Entry entry = consoleInput::maskedEntry(
            [&] { return at < r.keys.size() ? static_cast<unsigned char>(r.keys[at++]) : -1; }, echo, keys);
        EXPECT_EQ(entry.text, r.text) << "row " << r.name;
        EXPECT_EQ(echo.str(), r.echo) << "row " << r.name;
    }
    // Past the bound: a character whose first byte is the last one kept
    // keeps only that byte, and erasing it takes that byte.
    consoleInput::EntryKeys keys;
    const std::string full(consoleInput::kMaxWord, 'k');
    // The first é begins at byte kMaxWord + 1, the last one stored; its second byte and the whole
    // second é are dropped but still counted. The Backspace then takes the second é, which has no
    // stored byte. No Enter follows, so the entry ends when the keys run out.
    const std::string typed = full + "\xc3\xa9\xc3\xa9\b";
    std::size_t at = 0;
    std::ostringstream echo;
    consoleInput::Entry entry = consoleInput::maskedEntry(
        [&] { return at < typed.size() ? static_cast<unsigned char>(typed[at++]) : -1; }, echo, keys);
    EXPECT_EQ(entry.text, full + "\xc3") << "over-long while the first é stands";
    // The lambdas share this position, so it goes back to 0 before each new entry.
    at = 0;
    // A second Backspace takes the first é, of which one byte was stored, and leaves exactly the
    // kMaxWord keys before it.
    const std::string erased = typed + "\b";
    entry = consoleInput::maskedEntry(
        [&] { return at < erased.size() ? static_cast<unsigned char>(erased[at++]) : -1; }, echo, keys);
    EXPECT_EQ(entry.text, full);
    // Ctrl-U past the bound: the entry is empty again, and within it.
    at = 0;
    // Ctrl-U must also forget the dropped bytes. If they were still counted, "ab" would not be
    // stored as the start of a new entry.
    const std::string killed = typed + "\x15" "ab\r";
    entry = consoleInput::maskedEntry(
        [&] { return at < killed.size() ? static_cast<unsigned char>(killed[at++]) : -1; }, echo, keys);
    EXPECT_EQ(entry.text, "ab");
}

}  // namespace
