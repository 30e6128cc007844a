// The one fatal path of the system, for every engine: an account file that
// cannot be read or written, a file of the bank's own that cannot be used, a
// database server that is not there or fails. The text goes to standard
// error, the program waits for a key when someone is at the terminal (saying
// so), and ends with exit status 1. A name or a database that comes with it
// is shown through visibleText::of.
#pragma once

#include <string>

// "打开输入文件错误!": an account file that cannot be read.
[[noreturn]] void fatalInput();
// "打开输出文件错误!": an account file that cannot be written.
[[noreturn]] void fatalOutput();
// "银行文件无法使用：<name>": a file of the bank's own (its lock, a transfer
// record, its temporary folder) is a directory, a link, or cannot be read or
// written.
[[noreturn]] void fatalBankFile(const std::string& name);
// "屏幕无法显示，机器停止！": standard output cannot be written (closed, a
// full device), so no confirmation could be shown; no key is waited for.
[[noreturn]] void fatalScreen();
// A text an engine made itself (a database's server and its reason), as it
// is, then the wait and the exit of every fatal path.
[[noreturn]] void fatalText(const std::string& text);
// "这个文件夹的银行已迁入数据库…：<database>": the folder's bank was moved
// into the database `database` (its server, never a password).
[[noreturn]] void fatalBankMoved(const std::string& database);
