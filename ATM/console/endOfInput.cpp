// The end of the program at the end of its input, in a file of its own so
// that the dialogue fuzzer can stand in for it.
#include <cstdlib>
#include <iostream>

#include "consoleInput.h"

namespace consoleInput {

void endOfInput() {
    std::cout << std::endl;
    runWaitHook();
    std::exit(0);
}

}  // namespace consoleInput
