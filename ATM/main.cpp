// The program entry: one teller machine, serving cards until it is stopped.
#include "function.h"

int main() {
    ATM atmServer;
    atmServer.start();
    return 0;
}
