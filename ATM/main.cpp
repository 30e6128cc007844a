// The program entry: one teller machine, serving cards until it is stopped.
// Each program fixes its options here, the debug hints (atm_debug) and the
// pause after result messages, and hands the machine the bank's engine.
#include "engineChoice.h"
#include "commandLine.h"
#include "fatal.h"
#include "platform.h"
#include "function.h"
#include "longWait.h"
#include "operatorNotes.h"
#include "pause.h"

namespace {

// Non-zero in atm_debug, which shows the "[调试]" hints; 0 in atm.
constexpr int g_debug = ATM_G_DEBUG;

}  // namespace

int main(int argc, char** argv) {
    if (!platform::standardStreamsOpen()) fatalScreen();
    bank::Chosen chosen = bank::chooseEngine();
    commandLine::machineArguments(g_debug ? "atm_debug" : "atm", g_debug != 0, chosen.name(), argc, argv);
    // The operator's notes (postings in doubt) never reach the customer's
    // screen: only a standard error that is not that terminal gets them.
    bank::setOperatorNotes(!platform::stderrIsTheScreen());
    // A machine kept waiting by another's posting says so, and goes on
    // waiting; so does one kept waiting as it starts (a pooler whose server
    // sessions are all taken).
    bank::setLongWaitNotice([] { printMsg(msg::kBankBusy); });
    bank::Engine* engine = chosen.engine();
    if (engine == nullptr) return chosen.refuse();
    ATM::Options options;
    options.debugHints = g_debug != 0;
    options.pauseMs = ATM_PAUSE_MS;
    // A folder without accounts is named under the banner, where the screen
    // clear cannot wipe it, until the first account file is there.
    if (chosen.kind() == bank::Choice::folder) options.welcomeNote = commandLine::noteMissingAccounts;
    ATM atmServer(*engine, options);
    atmServer.start();
    return 0;
}
