// Notes for the operator: on standard error, unless nobody but the customer
// reads it.
#include "operatorNotes.h"

#include "platform.h"

namespace bank {
namespace {

bool g_shown = true;

}  // namespace

void setOperatorNotes(bool shown) { g_shown = shown; }

void noteForOperator(const std::string& text) {
    if (g_shown) platform::writeError(text);
}

}  // namespace bank
