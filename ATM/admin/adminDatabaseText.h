// The texts of atm_admin's commands on a database bank, Chinese and English,
// each UTF-8.
#pragma once

#include "language.h"

namespace adminText {

// 数据库已就绪，版本 
inline constexpr language::Text kDatabaseReady = {"数据库已就绪，版本 ",
    "Database ready, schema version "};
// 已导入 
inline constexpr language::Text kImported = {"已导入 ",
    "Imported "};
// 已导出 
inline constexpr language::Text kExported = {"已导出 ",
    "Exported "};
// [错误]该账号已存在，整个导入已取消：
inline constexpr language::Text kImportExists = {"[错误]该账号已存在，整个导入已取消：",
    "[Error] This number already exists; the whole import is cancelled: "};
// [错误]文件夹中没有账户文件，未导入任何内容：
inline constexpr language::Text kImportNothing = {"[错误]文件夹中没有账户文件，未导入任何内容：",
    "[Error] The folder holds no account file; nothing was imported: "};
// 正在写入数据库（全部或全不）……
inline constexpr language::Text kWritingDatabase = {"正在写入数据库（全部或全不）……",
    "writing to the database (all or nothing)..."};
// 正在写入磁盘并核对……
inline constexpr language::Text kFlushingFolder = {"正在写入磁盘并核对……",
    "flushing to disk and reading back..."};
// [错误]该账户文件有问题，整个导入已取消：
inline constexpr language::Text kImportBadFile = {"[错误]该账户文件有问题，整个导入已取消：",
    "[Error] This account file has a problem; the whole import is cancelled: "};
// [错误]数据库不接受这个账号或密码（不是 UTF-8 文字）：
inline constexpr language::Text kNotText = {"[错误]数据库不接受这个账号或密码"
    "（不是 UTF-8 文字）：",
    "[Error] The database cannot hold this number or password (not UTF-8 text): "};
// [错误]目标文件夹已存在且不为空：
inline constexpr language::Text kExportNotEmpty = {"[错误]目标文件夹已存在且不为空：",
    "[Error] The target folder exists and is not empty: "};
// [错误]此命令只用于数据库引擎：
inline constexpr language::Text kDatabaseOnly = {"[错误]此命令只用于数据库引擎：",
    "[Error] This command is for the database engine only: "};
// 存入
inline constexpr language::Text kDeposit = {"存入",
    "deposit"};
// 取出
inline constexpr language::Text kWithdrawal = {"取出",
    "withdrawal"};
// 转出
inline constexpr language::Text kTransferOut = {"转出",
    "transfer out"};
// 转入
inline constexpr language::Text kTransferIn = {"转入",
    "transfer in"};
// 数据库中的银行已在一次事务中从版本 
inline constexpr language::Text kMigratedFrom = {"数据库中的银行已在一次事务中从版本 ",
    "The bank in the database was migrated in one transaction from schema version "};
//  升级到版本 
inline constexpr language::Text kMigratedTo = {" 升级到版本 ",
    " to version "};
// [错误]数据库中的银行版本比本程序新，未作任何改动：版本 
inline constexpr language::Text kSchemaNewer = {"[错误]数据库中的银行版本比本程序新，未作任何改动：版本 ",
    "[Error] The bank in the database has a newer schema than this program knows; nothing was changed: version "};
// 未导入（搁置的转账记录，请银行查看）：
inline constexpr language::Text kNotCarriedRecord = {"未导入（搁置的转账记录，请银行查看）：",
    "Not imported (a transfer record set aside, for the bank to look at): "};
// 未导入（没有账户的标记）：
inline constexpr language::Text kNotCarriedMark = {"未导入（没有账户的标记）：",
    "Not imported (a mark without its account): "};
// [错误]无法在文件夹中写下银行已迁出的标记，未导入：
inline constexpr language::Text kMovedMarkFailed = {"[错误]无法在文件夹中写下银行已迁出的标记，未导入：",
    "[Error] Cannot mark the folder as moved into the database; nothing imported: "};

// 数据库服务器：
inline constexpr language::Text kServerIs = {"数据库服务器：",
    "Database server: "};
// ：没有同步备用服务器，这台主机一旦损坏，已确认的交易可能随之丢失
inline constexpr language::Text kNoSyncStandby = {"：没有同步备用服务器，这台主机一旦损坏，已确认的交易可能随之丢失",
    ": no synchronous standby; confirmed postings could be lost with this host"};
// 备用服务器 
inline constexpr language::Text kStandbyHead = {"备用服务器 ",
    "standby "};
// ：重放落后主服务器 
inline constexpr language::Text kStandbyBehindHead = {"：重放落后主服务器 ",
    ": replay is "};
//  字节
inline constexpr language::Text kStandbyBehindTail = {" 字节",
    " bytes behind the primary"};
// ：尚未开始流复制
inline constexpr language::Text kStandbyNotStreaming = {"：尚未开始流复制",
    ": not streaming yet"};
// ：无权查看其状态（请给银行的数据库角色授予 pg_monitor）
inline constexpr language::Text kStandbyHidden = {"：无权查看其状态（请给银行的数据库角色授予 pg_monitor）",
    ": its state cannot be seen (grant pg_monitor to the bank's database role)"};
// ：无法查询服务器的复制状态
inline constexpr language::Text kServerUnknown = {"：无法查询服务器的复制状态",
    ": cannot ask the server about its replication"};

// 交易结果未得到柜员机的确认：
inline constexpr language::Text kUnresolvedHead = {"交易结果未得到柜员机的确认：",
    "Posting whose machine never learned the outcome: "};
// ，已入账
inline constexpr language::Text kUnresolvedPosted = {"，已入账",
    ": it was posted"};
// ，未入账
inline constexpr language::Text kUnresolvedNotPosted = {"，未入账",
    ": it was not posted"};
// 核对每一笔后，atm_admin resolve 交易编号 使它不再报告
inline constexpr language::Text kUnresolvedHint = {"核对每一笔后，" "atm_admin resolve 交易编号 使它不再报告",
    "Once it is looked at, atm_admin resolve POSTING stops reporting it"};
// 已记为已查看，不再报告：
inline constexpr language::Text kResolvedPosting = {"已记为已查看，不再报告：",
    "Marked as looked at; no longer reported: "};
// [错误]没有这个编号的未确认交易：
inline constexpr language::Text kNoUnresolved = {"[错误]没有这个编号的未确认交易：",
    "[Error] No unconfirmed posting has this id: "};

}  // namespace adminText
