#include "adminOutput.h"

#include <iostream>

#include "admin.h"
#include "adminProgress.h"
#include "platform.h"

namespace adminOutput {

void writeLine(bool toError, std::initializer_list<Piece> pieces) {
    std::ostream& stream = toError ? std::cerr : std::cout;
    // Never inside a progress line: it is drawn again below at its next step.
    adminProgress::Progress::makeRoom();
    for (const Piece& piece : pieces) {
        if (!piece.text) {
            std::cout.flush();
            stream << piece.bytes << std::flush;
        } else if (toError) {
            platform::writeError(piece.bytes);
        } else {
            platform::writeOut(piece.bytes);
        }
    }
    stream << std::endl;
}

int refuse(std::initializer_list<Piece> pieces) {
    writeLine(true, pieces);
    return admin::kRefused;
}

}  // namespace adminOutput
