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

// 数据库服务器：
inline constexpr language::Text kServerIs = {"\xca\xfd\xbe\xdd\xbf\xe2\xb7\xfe\xce\xf1\xc6\xf7\xa3\xba",
    "Database server: "};
// ：没有同步备用服务器，这台主机一旦损坏，已确认的交易可能随之丢失
inline constexpr language::Text kNoSyncStandby = {"\xa3\xba\xc3\xbb\xd3\xd0\xcd\xac\xb2\xbd\xb1\xb8\xd3\xc3\xb7\xfe\xce\xf1\xc6\xf7\xa3\xac\xd5\xe2\xcc\xa8\xd6\xf7\xbb\xfa\xd2\xbb\xb5\xa9\xcb\xf0\xbb\xb5\xa3\xac\xd2\xd1\xc8\xb7\xc8\xcf\xb5\xc4\xbd\xbb\xd2\xd7\xbf\xc9\xc4\xdc\xcb\xe6\xd6\xae\xb6\xaa\xca\xa7",
    ": no synchronous standby; confirmed postings could be lost with this host"};
// 备用服务器 
inline constexpr language::Text kStandbyHead = {"\xb1\xb8\xd3\xc3\xb7\xfe\xce\xf1\xc6\xf7 ",
    "standby "};
// ：重放落后主服务器 
inline constexpr language::Text kStandbyBehindHead = {"\xa3\xba\xd6\xd8\xb7\xc5\xc2\xe4\xba\xf3\xd6\xf7\xb7\xfe\xce\xf1\xc6\xf7 ",
    ": replay is "};
//  字节
inline constexpr language::Text kStandbyBehindTail = {" \xd7\xd6\xbd\xda",
    " bytes behind the primary"};
// ：尚未开始流复制
inline constexpr language::Text kStandbyNotStreaming = {"\xa3\xba\xc9\xd0\xce\xb4\xbf\xaa\xca\xbc\xc1\xf7\xb8\xb4\xd6\xc6",
    ": not streaming yet"};
// ：无权查看其状态（请给银行的数据库角色授予 pg_monitor）
inline constexpr language::Text kStandbyHidden = {"\xa3\xba\xce\xde\xc8\xa8\xb2\xe9\xbf\xb4\xc6\xe4\xd7\xb4\xcc\xac\xa3\xa8\xc7\xeb\xb8\xf8\xd2\xf8\xd0\xd0\xb5\xc4\xca\xfd\xbe\xdd\xbf\xe2\xbd\xc7\xc9\xab\xca\xda\xd3\xe8 pg_monitor\xa3\xa9",
    ": its state cannot be seen (grant pg_monitor to the bank's database role)"};
// ：无法查询服务器的复制状态
inline constexpr language::Text kServerUnknown = {"\xa3\xba\xce\xde\xb7\xa8\xb2\xe9\xd1\xaf\xb7\xfe\xce\xf1\xc6\xf7\xb5\xc4\xb8\xb4\xd6\xc6\xd7\xb4\xcc\xac",
    ": cannot ask the server about its replication"};

}  // namespace adminText
