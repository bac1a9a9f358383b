#pragma once

#include <initializer_list>
#include <string>

// Byte strings for hand-made file contents: each value in 0-255 becomes one byte.
std::string Bytes(std::initializer_list<int> values);

// s written n times over.
std::string Repeat(const std::string& s, int n);

// The bytes of the file at path, read in binary mode; empty when it cannot be read.
std::string FileBytes(const std::string& path);
