// The yardstick of the pass benchmarks: a file's bytes read and written in large blocks.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

inline bool PlainCopy(const std::string& from, const std::string& to) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> block(1 << 16);
    while (ok) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), in);
        if (got == 0) break;
        ok = std::fwrite(block.data(), 1, got, out) == got;
    }
    if (in) std::fclose(in);
    if (out && std::fclose(out) != 0) ok = false;
    return ok;
}
