// A program built without the database engine: its entry cannot open it.
#include "postgresEntry.h"

namespace bank {

std::unique_ptr<Engine> (*const postgresOpen)(const std::string& address, bool bare) = nullptr;
std::string (*const postgresUnavailable)() = nullptr;

}  // namespace bank
