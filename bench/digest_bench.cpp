// One password test (PBKDF2-HMAC-SHA256, 600,000 iterations, 32-byte key)
// against OpenSSL's PKCS5_PBKDF2_HMAC on the same password, salt and count.
// The two run interleaved, pair by pair, so that both see the same machine;
// the reported time is ours, and the counter "ratio" is ours / OpenSSL.
//
//   fastest:  the engine this machine picks, against OpenSSL as it is.
//   portable: the portable engine, against OpenSSL with its SHA extensions
//             masked; run with OPENSSL_ia32cap=":~0x20000000" (make bench
//             does), since OpenSSL reads it only when it starts.
//   no SHA extensions: the engine this machine would pick without them
//             (x86-bmi2 where it runs), against the same masked OpenSSL.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine.h"
#include "pbkdf2.h"
#include "storedPassword.h"

namespace {

const std::string kPassword = "correct horse battery staple";
const std::string kSalt = "0123456789abcdef";

template <typename Work>
double secondsOf(const Work& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ours(const sha256::Engine& engine) {
    std::string key = pbkdf2::deriveKeyWith(engine, kPassword, kSalt, storedPassword::kIterations, 32);
    benchmark::DoNotOptimize(key);
}

void openssl() {
    unsigned char key[32];
    PKCS5_PBKDF2_HMAC(kPassword.data(), static_cast<int>(kPassword.size()),
                      reinterpret_cast<const unsigned char*>(kSalt.data()), static_cast<int>(kSalt.size()),
                      static_cast<int>(storedPassword::kIterations), EVP_sha256(), sizeof key, key);
    benchmark::DoNotOptimize(key);
}

void interleaved(benchmark::State& state, const sha256::Engine& engine) {
    state.SetLabel(engine.name);
    double oursTotal = 0, opensslTotal = 0;
    for (auto _ : state) {
        double a = secondsOf([&] { ours(engine); });
        double b = secondsOf(openssl);
        state.SetIterationTime(a);
        oursTotal += a;
        opensslTotal += b;
    }
    state.counters["ours_ms"] = 1000 * oursTotal / static_cast<double>(state.iterations());
    state.counters["openssl_ms"] = 1000 * opensslTotal / static_cast<double>(state.iterations());
    state.counters["ratio"] = oursTotal / opensslTotal;
}

void BM_PasswordTest_Fastest(benchmark::State& state) {
    interleaved(state, sha256::engine());
}

void BM_PasswordTest_Portable(benchmark::State& state) {
    const char* mask = std::getenv("OPENSSL_ia32cap");
    if (mask == nullptr || std::string(mask).find(":~0x20000000") == std::string::npos) {
        state.SkipWithError("run with OPENSSL_ia32cap=\":~0x20000000\" to mask OpenSSL's SHA extensions");
        return;
    }
    interleaved(state, sha256::portableEngine());
}

void BM_PasswordTest_NoShaExtensions(benchmark::State& state) {
    const char* mask = std::getenv("OPENSSL_ia32cap");
    if (mask == nullptr || std::string(mask).find(":~0x20000000") == std::string::npos) {
        state.SkipWithError("run with OPENSSL_ia32cap=\":~0x20000000\" to mask OpenSSL's SHA extensions");
        return;
    }
    std::vector<const sha256::Engine*> withoutSha;
    for (const sha256::Engine* e : sha256::machineEngines()) {
        if (std::string(e->name) != "x86-sha") withoutSha.push_back(e);
    }
    interleaved(state, sha256::chooseEngine(withoutSha, {}));
}

}  // namespace

BENCHMARK(BM_PasswordTest_Fastest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PasswordTest_Portable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PasswordTest_NoShaExtensions)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
