#include "adminDigests.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "adminProgress.h"
#include "storedPassword.h"

namespace adminDigests {

std::vector<std::string> storedForms(const std::vector<std::string>& passwords, const std::string& command) {
    std::vector<std::string> stored(passwords.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    // Each worker takes the next password not yet taken; every slot of
    // `stored` is written by one worker only.
    const auto work = [&] {
        for (std::size_t i = next++; i < passwords.size(); i = next++) {
            stored[i] = storedPassword::make(passwords[i]);
            ++done;
        }
    };
    // One worker for each core; this thread draws the progress meanwhile.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::thread> workers;
    for (std::size_t i = 0; i < std::min(cores, passwords.size()); ++i) workers.emplace_back(work);
    {
        adminProgress::Progress progress(command, passwords.size());
        while (done < passwords.size()) {
            progress.reach(done);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (std::thread& worker : workers) worker.join();
        progress.reach(done);
    }
    return stored;
}

}  // namespace adminDigests
