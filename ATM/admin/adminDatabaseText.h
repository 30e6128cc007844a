// The texts of atm_admin's commands on a database bank: GBK bytes written as
// escapes, each with its Chinese text beside it, and their English.
#pragma once

#include "language.h"

namespace adminText {

// 数据库已就绪，版本 
inline constexpr language::Text kDatabaseReady = {"\xca\xfd\xbe\xdd\xbf\xe2\xd2\xd1\xbe\xcd\xd0\xf7\xa3\xac\xb0\xe6\xb1\xbe ",
    "Database ready, schema version "};
// 已导入 
inline constexpr language::Text kImported = {"\xd2\xd1\xb5\xbc\xc8\xeb ",
    "Imported "};
// 已导出 
inline constexpr language::Text kExported = {"\xd2\xd1\xb5\xbc\xb3\xf6 ",
    "Exported "};
// [错误]该账号已存在，整个导入已取消：
inline constexpr language::Text kImportExists = {"[\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xba\xc5\xd2\xd1\xb4\xe6\xd4\xda\xa3\xac\xd5\xfb\xb8\xf6\xb5\xbc\xc8\xeb\xd2\xd1\xc8\xa1\xcf\xfb\xa3\xba",
    "[Error] This number already exists; the whole import is cancelled: "};
// [错误]该账户文件有问题，整个导入已取消：
inline constexpr language::Text kImportBadFile = {"[\xb4\xed\xce\xf3]\xb8\xc3\xd5\xcb\xbb\xa7\xce\xc4\xbc\xfe\xd3\xd0\xce\xca\xcc\xe2\xa3\xac\xd5\xfb\xb8\xf6\xb5\xbc\xc8\xeb\xd2\xd1\xc8\xa1\xcf\xfb\xa3\xba",
    "[Error] This account file has a problem; the whole import is cancelled: "};
// [错误]数据库不接受这个账号或密码（不是 UTF-8 文字）：
inline constexpr language::Text kNotText = {"[\xb4\xed\xce\xf3]\xca\xfd\xbe\xdd\xbf\xe2\xb2\xbb\xbd\xd3\xca\xdc\xd5\xe2\xb8\xf6\xd5\xcb\xba\xc5\xbb\xf2\xc3\xdc\xc2\xeb"
    "\xa3\xa8\xb2\xbb\xca\xc7 UTF-8 \xce\xc4\xd7\xd6\xa3\xa9\xa3\xba",
    "[Error] The database cannot hold this number or password (not UTF-8 text): "};
// [错误]目标文件夹已存在且不为空：
inline constexpr language::Text kExportNotEmpty = {"[\xb4\xed\xce\xf3]\xc4\xbf\xb1\xea\xce\xc4\xbc\xfe\xbc\xd0\xd2\xd1\xb4\xe6\xd4\xda\xc7\xd2\xb2\xbb\xce\xaa\xbf\xd5\xa3\xba",
    "[Error] The target folder exists and is not empty: "};
// [错误]此命令只用于数据库引擎：
inline constexpr language::Text kDatabaseOnly = {"[\xb4\xed\xce\xf3]\xb4\xcb\xc3\xfc\xc1\xee\xd6\xbb\xd3\xc3\xd3\xda\xca\xfd\xbe\xdd\xbf\xe2\xd2\xfd\xc7\xe6\xa3\xba",
    "[Error] This command is for the database engine only: "};
// 存入
inline constexpr language::Text kDeposit = {"\xb4\xe6\xc8\xeb",
    "deposit"};
// 取出
inline constexpr language::Text kWithdrawal = {"\xc8\xa1\xb3\xf6",
    "withdrawal"};
// 转出
inline constexpr language::Text kTransferOut = {"\xd7\xaa\xb3\xf6",
    "transfer out"};
// 转入
inline constexpr language::Text kTransferIn = {"\xd7\xaa\xc8\xeb",
    "transfer in"};
// 数据库中的银行已在一次事务中从版本 
inline constexpr language::Text kMigratedFrom = {"\xca\xfd\xbe\xdd\xbf\xe2\xd6\xd0\xb5\xc4\xd2\xf8\xd0\xd0\xd2\xd1\xd4\xda\xd2\xbb\xb4\xce\xca\xc2\xce\xf1\xd6\xd0\xb4\xd3\xb0\xe6\xb1\xbe ",
    "The bank in the database was migrated in one transaction from schema version "};
//  升级到版本 
inline constexpr language::Text kMigratedTo = {" \xc9\xfd\xbc\xb6\xb5\xbd\xb0\xe6\xb1\xbe ",
    " to version "};
// [错误]数据库中的银行版本比本程序新，未作任何改动：版本 
inline constexpr language::Text kSchemaNewer = {"[\xb4\xed\xce\xf3]\xca\xfd\xbe\xdd\xbf\xe2\xd6\xd0\xb5\xc4\xd2\xf8\xd0\xd0\xb0\xe6\xb1\xbe\xb1\xc8\xb1\xbe\xb3\xcc\xd0\xf2\xd0\xc2\xa3\xac\xce\xb4\xd7\xf7\xc8\xce\xba\xce\xb8\xc4\xb6\xaf\xa3\xba\xb0\xe6\xb1\xbe ",
    "[Error] The bank in the database has a newer schema than this program knows; nothing was changed: version "};

}  // namespace adminText
