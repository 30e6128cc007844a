/*
 * Decides the screen language straight from the environment variables, without calling setlocale.
 */
#include "language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace language {

bool english() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        // The first non-empty variable settles it: LC_ALL=zh_CN with LANG=en_US gives false.
        return std::strncmp(value, "en", 2) == 0;
    }
    return false;
}

}  // namespace language
