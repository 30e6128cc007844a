// The folder engine's entry, its start and its card calls; its postings are
// in bank.cpp.
#include "folderEngine.h"

#include "bankLock.h"
#include "bankText.h"
#include "cards.h"

namespace bank {

namespace {

std::unique_ptr<Engine> openFolder(const std::string&, bool) { return std::unique_ptr<Engine>(new FolderEngine()); }
std::unique_ptr<Books> openFolderBooks() { return std::unique_ptr<Books>(new FolderBooks()); }

}  // namespace

EngineEntry folderEntry() { return {"folder", {}, bankText::kFolder, openFolder, openFolderBooks}; }

FolderEngine::FolderEngine() {
    folder::refuseUnfinishedExport();
    folder::refuseMovedBank();
}

std::string FolderEngine::name() const { return language::pick(bankText::kFolder); }

Books* FolderEngine::books() { return &books_; }

// The card's tries and kept mark are cards.cpp's.
CardState FolderEngine::openCard(const std::string& cardNum) { return folder::openCard(cardNum); }

Try FolderEngine::tryPassword(const std::string& cardNum, const std::string& typed, int wrongBefore,
                              accountFile::Record& into) {
    return folder::tryPassword(cardNum, typed, wrongBefore, into);
}

}  // namespace bank
