// The texts of the bank engines and their choice: GBK bytes written as
// escapes, each with its Chinese text beside it, and their English.
#pragma once

#include "language.h"

namespace bankText {

// ，银行引擎：
inline constexpr language::Text kEngineWord = {"\xa3\xac\xd2\xf8\xd0\xd0\xd2\xfd\xc7\xe6\xa3\xba",
    ", bank engine: "};
// 文件夹
inline constexpr language::Text kFolder = {"\xce\xc4\xbc\xfe\xbc\xd0",
    "folder"};
// （本程序未内置）
inline constexpr language::Text kNotBuiltMark = {"\xa3\xa8\xb1\xbe\xb3\xcc\xd0\xf2\xce\xb4\xc4\xda\xd6\xc3\xa3\xa9",
    " (not built into this program)"};
// ATM_BANK 应为空，或为以 postgresql:// 或 postgres:// 开头的数据库地址
inline constexpr language::Text kInvalidChoice = {"ATM_BANK \xd3\xa6\xce\xaa\xbf\xd5\xa3\xac\xbb\xf2\xce\xaa\xd2\xd4 postgresql:// \xbb\xf2 postgres:// "
    "\xbf\xaa\xcd\xb7\xb5\xc4\xca\xfd\xbe\xdd\xbf\xe2\xb5\xd8\xd6\xb7\n",
    "ATM_BANK must be empty or a database address starting with postgresql:// or postgres://\n"};
// 本程序未内置数据库引擎，请让 ATM_BANK 为空
inline constexpr language::Text kNotBuilt = {"\xb1\xbe\xb3\xcc\xd0\xf2\xce\xb4\xc4\xda\xd6\xc3\xca\xfd\xbe\xdd\xbf\xe2\xd2\xfd\xc7\xe6\xa3\xac\xc7\xeb\xc8\xc3 "
    "ATM_BANK \xce\xaa\xbf\xd5\n",
    "This program has no database engine; leave ATM_BANK empty\n"};
// 无法连接数据库服务器：
inline constexpr language::Text kNoServer = {"\xce\xde\xb7\xa8\xc1\xac\xbd\xd3\xca\xfd\xbe\xdd\xbf\xe2\xb7\xfe\xce\xf1\xc6\xf7\xa3\xba",
    "Cannot connect to the database server: "};
// 数据库服务器在 30 秒内没有恢复连接：
inline constexpr language::Text kServerGone = {"\xca\xfd\xbe\xdd\xbf\xe2\xb7\xfe\xce\xf1\xc6\xf7\xd4\xda 30 \xc3\xeb\xc4\xda\xc3\xbb\xd3\xd0\xbb\xd6\xb8\xb4\xc1\xac\xbd\xd3\xa3\xba",
    "The database server did not come back within 30 seconds: "};
// 数据库中没有银行，请先运行 atm_admin init：
inline constexpr language::Text kNoSchema = {"\xca\xfd\xbe\xdd\xbf\xe2\xd6\xd0\xc3\xbb\xd3\xd0\xd2\xf8\xd0\xd0\xa3\xac\xc7\xeb\xcf\xc8\xd4\xcb\xd0\xd0 atm_admin init\xa3\xba",
    "The database holds no bank; run atm_admin init first: "};
// 数据库出错：
inline constexpr language::Text kServerError = {"\xca\xfd\xbe\xdd\xbf\xe2\xb3\xf6\xb4\xed\xa3\xba",
    "Database error: "};
// 最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：
inline constexpr language::Text kInDoubt = {"\xd7\xee\xba\xf3\xd2\xbb\xb1\xca\xbd\xbb\xd2\xd7\xbf\xc9\xc4\xdc\xd2\xd1\xc8\xeb\xd5\xcb\xa3\xac\xd2\xb2\xbf\xc9\xc4\xdc\xc3\xbb\xd3\xd0\xa3\xbb" "atm_admin history \xbf\xc9\xb2\xe9\xcb\xfc\xb5\xc4\xbd\xbb\xd2\xd7\xb1\xe0\xba\xc5\xa3\xba",
    "The last transaction may or may not have been posted; atm_admin history shows its posting id: "};
// 数据库中的银行是旧版本，请先运行 atm_admin init 升级：
inline constexpr language::Text kOldSchema = {"\xca\xfd\xbe\xdd\xbf\xe2\xd6\xd0\xb5\xc4\xd2\xf8\xd0\xd0\xca\xc7\xbe\xc9\xb0\xe6\xb1\xbe\xa3\xac\xc7\xeb\xcf\xc8\xd4\xcb\xd0\xd0 atm_admin init \xc9\xfd\xbc\xb6\xa3\xba",
    "The bank in the database has an older schema; run atm_admin init to migrate it: "};
// 数据库中的银行版本比本程序新，本程序不能使用：
inline constexpr language::Text kNewerSchema = {"\xca\xfd\xbe\xdd\xbf\xe2\xd6\xd0\xb5\xc4\xd2\xf8\xd0\xd0\xb0\xe6\xb1\xbe\xb1\xc8\xb1\xbe\xb3\xcc\xd0\xf2\xd0\xc2\xa3\xac\xb1\xbe\xb3\xcc\xd0\xf2\xb2\xbb\xc4\xdc\xca\xb9\xd3\xc3\xa3\xba",
    "The bank in the database has a newer schema than this program knows; it cannot be used: "};

}  // namespace bankText
