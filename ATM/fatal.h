// The one fatal path of the system: an account file that cannot be read or
// written. The fixed text goes to standard error, the program waits for a key
// when someone is at the terminal, and ends with exit status 1.
#pragma once

// "打开输入文件错误!": an account file that cannot be read.
[[noreturn]] void fatalInput();
// "打开输出文件错误!": an account file that cannot be written.
[[noreturn]] void fatalOutput();
