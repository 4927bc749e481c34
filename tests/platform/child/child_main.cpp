// A tiny child program: records its argument count and current folder in "child.out", then
// sleeps for the milliseconds given in "child.cfg" (if any) before ending with status 7.
#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

int main(int argc, char**) {
    char cwd[4096] = {};
    if (!::getcwd(cwd, sizeof cwd)) return 1;
    int ms = 0;
    {
        std::ifstream cfg("child.cfg");
        cfg >> ms;
    }
    {
        std::ofstream out("child.out");
        out << (argc - 1) << "\n" << cwd << "\n";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::ofstream("child.done") << "done\n";
    return 7;
}
