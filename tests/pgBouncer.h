// A throwaway PgBouncer in front of the test cluster, in transaction pooling
// mode with a small pool, so that machines share server sessions between
// their transactions (or in session pooling mode, a session for each
// machine while it runs): /usr/sbin/pgbouncer (Debian's package), listening on a
// Unix socket of its own temporary folder, run as the cluster's owner when
// the tests run as root. Stopped (by its process id) when it goes.
#pragma once

#include <string>

class PgBouncer {
public:
    // Starts a pooler in front of the cluster whose socket is in
    // `clusterFolder`, in `poolMode` ("transaction" or "session") with
    // `poolSize` server sessions, the server's socket bearing `serverPort`;
    // false with the reason in `why`.
    bool start(const std::string& clusterFolder, std::string& why, const std::string& poolMode = "transaction",
               int poolSize = 2, int serverPort = 5432);
    ~PgBouncer();
    // `address` (a database of the cluster) reached through the pooler.
    std::string through(const std::string& address) const;
    // The folder of the pooler's socket (port 6432).
    const std::string& socketFolder() const { return folder_; }

private:
    std::string folder_;
    int pid_ = 0;
};
