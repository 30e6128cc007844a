// Notes meant for the bank's operator, not for a customer, that a program
// writes as it opens the bank.
#pragma once

#include <string>

namespace bank {

// Notes meant for the bank's operator, not for a customer (the postings in
// doubt a database names at start): on standard error unless a process has
// said that no operator reads it there (a machine whose standard error is
// its customer's screen). `atm_admin check` names what they name.
void setOperatorNotes(bool shown);
void noteForOperator(const std::string& text);

}  // namespace bank
