// The standbys of a primary, as the operator's check reports them.
#include "standbys.h"

#include <cstdlib>

#include "server.h"

namespace pg {
namespace {

// A standby whose replay is this far behind the primary's WAL (one WAL
// segment), or this many seconds, is lagging: a promote would have to replay
// that much first, or lose it if the standby is not synchronous.
constexpr long long kLagBytes = 16LL * 1024 * 1024;
constexpr double kLagSeconds = 10.0;

}  // namespace

bool replication(Session& session, bank::ServerView& view) {
    view = bank::ServerView();
    view.server = connectedServer(session.connection());
    Rows rows;
    if (session.run("SELECT pg_is_in_recovery(), current_setting('synchronous_commit')", {}, &rows) != Status::ok) {
        return false;
    }
    view.standby = rows.text(0, 0) == "t";
    const std::string commit = rows.text(0, 1);
    // "local" and "off" confirm a commit before any standby has it.
    view.waitsForStandby = commit == "on" || commit == "remote_apply" || commit == "remote_write";
    if (view.standby) return true;
    Rows standbys;
    if (session.run("SELECT application_name, sync_state, state,"
                    " pg_wal_lsn_diff(pg_current_wal_lsn(), replay_lsn)::bigint,"
                    " COALESCE(extract(epoch FROM replay_lag), 0)::float8"
                    " FROM pg_stat_replication ORDER BY application_name",
                    {}, &standbys) != Status::ok) {
        return false;
    }
    for (int row = 0; row < standbys.count(); ++row) {
        bank::Standby one;
        one.name = standbys.text(row, 0);
        // A role without pg_monitor sees the rows but not their state.
        one.visible = !standbys.isNull(row, 1);
        const std::string sync = standbys.text(row, 1);
        one.synchronous = standbys.text(row, 2) == "streaming" && (sync == "sync" || sync == "quorum");
        one.behindBytes = standbys.isNull(row, 3) ? -1 : std::atoll(standbys.text(row, 3).c_str());
        const double seconds = std::atof(standbys.text(row, 4).c_str());
        one.lagging = !standbys.isNull(row, 3) && (one.behindBytes >= kLagBytes || seconds >= kLagSeconds);
        if (standbys.isNull(row, 3) && one.visible) one.lagging = true;  // streaming has not begun
        view.standbys.push_back(one);
    }
    return true;
}

}  // namespace pg
