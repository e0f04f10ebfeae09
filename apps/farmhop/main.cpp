// farmhop's one executable: `play` (the game), `sim` (the headless simulator), `version`.
#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    std::string_view cmd = argc > 1 ? argv[1] : "play";
    if (cmd == "version") {
        std::puts("farmhop 0.1");
        return 0;
    }
    std::fprintf(stderr, "farmhop: '%.*s' is not available in this build yet\n", static_cast<int>(cmd.size()),
                 cmd.data());
    return 2;
}
