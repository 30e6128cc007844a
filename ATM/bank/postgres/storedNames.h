// The meanings the engine stores as words: a posting's kind (atm_post's
// parameter, atm_journal.kind, atm_doubts.kind), a write's kind and what it
// came to (atm_writes.kind, atm_writes.outcome). The words are in banks'
// databases and in atm_admin's history: they never change.
#pragma once

#include <string>

namespace bank {

enum class PostingKind { deposit, withdraw, transfer };
// The writes recorded by id so that one whose reply was lost is found again.
enum class WriteKind { passwordTry, add, password, release, retire };
// What a recorded write came to: an operator's write is done; a password
// try ends in its verdict.
enum class WriteOutcome { done, right, wrong, missing, kept, confiscated };

// The stored word of each.
const char* storedText(PostingKind kind);
const char* storedText(WriteKind kind);
const char* storedText(WriteOutcome outcome);

// The meaning of a stored word into `into`; false, `into` untouched, for a
// word that means none of them.
bool fromStored(const std::string& text, PostingKind& into);
bool fromStored(const std::string& text, WriteKind& into);
bool fromStored(const std::string& text, WriteOutcome& into);

}  // namespace bank
