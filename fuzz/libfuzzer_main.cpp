// The one fuzzer binary: FARMHOP_FUZZ_TARGET names the target it drives (farmhop fuzz sets it);
// FARMHOP_FUZZ_LIST prints the targets; FARMHOP_FUZZ_FORK=1 runs each input of a whole-game target
// in a child of a game started once (fuzz/ForkServer.h).
#include "fuzz/FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
const fuzz::Target* chosen = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (std::getenv("FARMHOP_FUZZ_LIST")) {
        for (const auto& t : fuzz::targets())
            std::printf("%.*s\t%.*s\n", int(t.name.size()), t.name.data(), int(t.what.size()), t.what.data());
        std::exit(0);
    }
    const char* name = std::getenv("FARMHOP_FUZZ_TARGET");
    chosen = name ? fuzz::findTarget(name) : nullptr;
    if (!chosen) {
        std::fprintf(stderr, "farmhop fuzz: set FARMHOP_FUZZ_TARGET to one of:");
        for (const auto& t : fuzz::targets())
            std::fprintf(stderr, " %.*s", int(t.name.size()), t.name.data());
        std::fprintf(stderr, "\n");
        std::exit(2);
    }
    fuzz::prepareProcess();
    // Now, before the fuzzer allocates its corpus: every fork the server makes copies what the
    // server holds.
    const char* fork = std::getenv("FARMHOP_FUZZ_FORK");
    std::string error;
    if (fork && std::string(fork) == "1" && !fuzz::startGameForkServer(chosen->name, &error))
        std::fprintf(stderr, "farmhop fuzz: no fork server (%s); every input starts a game of its own\n",
                     error.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return chosen->run(data, size);
}
