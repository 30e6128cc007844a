#include "pgShell.h"

#include <glob.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pgShell {

bool shell(const std::string& command, std::string& output) {
    output.clear();
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    return pclose(pipe) == 0;
}

std::string serverBin() {
    glob_t found{};
    std::vector<std::string> bins;
    if (glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) bins.push_back(found.gl_pathv[i]);
    }
    globfree(&found);
    if (bins.empty()) return "";
    std::sort(bins.begin(), bins.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 20) < std::atoi(b.c_str() + 20);
    });
    return bins.back().substr(0, bins.back().size() - 7);
}

}  // namespace pgShell
