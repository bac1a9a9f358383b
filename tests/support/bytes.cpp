/*
 * Builds byte strings for test fixtures: Bytes turns each int into one char, Repeat joins copies,
 * and FileBytes copies a whole file's stream buffer.
 */
#include "tests/support/bytes.h"

#include <fstream>
#include <sstream>

std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

// An n of zero or less gives an empty string.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}
