// A program built without the database engine.
#include "databaseEngine.h"

namespace bank {

bool databaseBuiltIn() { return false; }

std::unique_ptr<Engine> openDatabase(const std::string&, bool) { return nullptr; }

}  // namespace bank
