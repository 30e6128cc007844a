// The program entry: one teller machine, serving cards until it is stopped.
// Each program fixes its switches here: the debug hints (atm_debug) and the
// pause after result messages.
#include "engineChoice.h"
#include "bankLock.h"
#include "commandLine.h"
#include "fatal.h"
#include "platform.h"
#include "function.h"
#include "pause.h"

const int g_debug = ATM_G_DEBUG;
const int g_pauseMs = ATM_PAUSE_MS;

int main(int argc, char** argv) {
    if (!platform::standardStreamsOpen()) fatalScreen();
    bank::choice();
    commandLine::machineArguments(g_debug ? "atm_debug" : "atm", argc, argv);
    bank::startEngine();
    // A machine kept waiting by another's posting says so, and goes on waiting.
    bank::setLongWaitNotice([] { printMsg(msg::kBankBusy); });
    ATM atmServer;
    // A folder without accounts is named under the banner, where the screen
    // clear cannot wipe it, until the first account file is there.
    if (bank::choice() == bank::Choice::folder) atmServer.setWelcomeNote(commandLine::noteMissingAccounts);
    atmServer.start();
    return 0;
}
