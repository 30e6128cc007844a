// The texts of the bank engines and their choice, Chinese and English, each
// UTF-8.
#pragma once

#include "language.h"

namespace bankText {

// ，银行引擎：
inline constexpr language::Text kEngineWord = {"，银行引擎：",
    ", bank engine: "};
// 文件夹
inline constexpr language::Text kFolder = {"文件夹",
    "folder"};
// （本程序未内置）
inline constexpr language::Text kNotBuiltMark = {"（本程序未内置）",
    " (not built into this program)"};
// ATM_BANK 应为空，或为以 postgresql:// 或 postgres:// 开头的数据库地址
inline constexpr language::Text kInvalidChoice = {"ATM_BANK 应为空，或为以 postgresql:// 或 postgres:// "
    "开头的数据库地址\n",
    "ATM_BANK must be empty or a database address starting with postgresql:// or postgres://\n"};
// 本程序未内置数据库引擎，请让 ATM_BANK 为空
inline constexpr language::Text kNotBuilt = {"本程序未内置数据库引擎，请让 "
    "ATM_BANK 为空\n",
    "This program has no database engine; leave ATM_BANK empty\n"};
// 无法加载银行引擎的模块 
inline constexpr language::Text kNoModule = {"无法加载银行引擎的模块 ",
    "Cannot load the bank engine's module "};
// （模块无法加载：
inline constexpr language::Text kNoModuleMark = {"（模块无法加载：",
    " (its module cannot be loaded: "};
// ）
inline constexpr language::Text kNoModuleMarkEnd = {"）",
    ")"};
// 所选的银行引擎没有管理员账簿
inline constexpr language::Text kNoBooks = {"所选的银行引擎没有管理员账簿\n",
    "The chosen bank engine keeps no operator's books\n"};
// 无法连接数据库服务器：
inline constexpr language::Text kNoServer = {"无法连接数据库服务器：",
    "Cannot connect to the database server: "};
// 数据库服务器在 N 秒内没有恢复连接：(N, the machine's wait, comes between the two)
inline constexpr language::Text kServerGone = {"数据库服务器在 ",
    "The database server did not come back within "};
inline constexpr language::Text kServerGoneEnd = {" 秒内没有恢复连接：",
    " seconds: "};
// ATM_BANK_WAIT 应为 1 到 86400 之间的整秒数：
inline constexpr language::Text kBadWait = {" 应为 ",
    " must be whole seconds from "};
inline constexpr language::Text kBadWaitTo = {" 到 ",
    " to "};
inline constexpr language::Text kBadWaitEnd = {" 之间的整秒数：",
    ": "};
// 数据库中没有银行，请先运行 atm_admin init：
inline constexpr language::Text kNoSchema = {"数据库中没有银行，请先运行 atm_admin init：",
    "The database holds no bank; run atm_admin init first: "};
// 数据库出错：
inline constexpr language::Text kServerError = {"数据库出错：",
    "Database error: "};
// 最后一笔交易可能已入账，也可能没有；atm_admin history 可查它的交易编号：
inline constexpr language::Text kInDoubt = {"最后一笔交易可能已入账，也可能没有；" "atm_admin history 可查它的交易编号：",
    "The last transaction may or may not have been posted; atm_admin history shows its posting id: "};
// 数据库中的银行是旧版本，请先运行 atm_admin init 升级：
inline constexpr language::Text kOldSchema = {"数据库中的银行是旧版本，请先运行 atm_admin init 升级：",
    "The bank in the database has an older schema; run atm_admin init to migrate it: "};
// 数据库中的银行版本比本程序新，本程序不能使用：
inline constexpr language::Text kNewerSchema = {"数据库中的银行版本比本程序新，本程序不能使用：",
    "The bank in the database has a newer schema than this program knows; it cannot be used: "};
// 注意：以下交易的柜员机没有得到结果，可能已入账，也可能没有；atm_admin check 列出它们：
inline constexpr language::Text kUnresolvedNotice = {"注意：以下交易的柜员机没有得到结果，可能已入账，也可能没有；" "atm_admin check 列出它们：",
    "Notice: the machines of these postings never learned whether they went through; atm_admin check lists them: "};
// 这个数据库的银行已导出到下面的文件夹并停用，请让 ATM_BANK 为空，在该文件夹中使用它（若该文件夹的导出未完成，在数据库中执行 DELETE FROM atm_retired 收回停用）：
inline constexpr language::Text kRetired = {"这个数据库的银行已导出到下面的文件夹并停用，请让 ATM_BANK 为空，在该文件夹中使用它"
    "（若该文件夹的导出未完成，在数据库中执行 DELETE FROM atm_retired 收回停用）：",
    "The bank in this database was exported to the folder below and retired; leave ATM_BANK empty and use that folder "
    "(if its export did not finish, DELETE FROM atm_retired in the database takes the retirement back): "};

}  // namespace bankText
