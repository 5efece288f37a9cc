#pragma once
// Helpers shared by the kestro unit tests: a freshly booted configuration without sockets.

#include <string>

#include "kestro/kestro.h"

namespace kestro_test {

// Sets the identity from a part-number text, then boots the configuration as the program does.
void Boot(const char* partno = "62810-1");
// Runs one command line and returns the reply.
std::string Cmd(const std::string& line, int* result = nullptr);
// A fresh folder below the test's temporary folder.
std::string TempDir(const char* name);

}  // namespace kestro_test
