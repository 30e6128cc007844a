// Text that comes from outside the program (a file of the folder, the
// database server) is shown with its control characters made visible, so
// that no byte of it moves the cursor, clears the screen or colours it.
#pragma once

#include <string>

namespace visibleText {

// `text` with every control character (C0, DEL, C1) and every byte that is
// not part of valid UTF-8 written as \xHH, one per byte (lower-case hex);
// valid UTF-8 text (Chinese included) and the backslash stay as they are.
std::string of(const std::string& text);

}  // namespace visibleText
