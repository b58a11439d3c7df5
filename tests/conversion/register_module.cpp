// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for wavdest.ax in the installation tests. Its DllRegisterServer
// appends REGISTER_TAG to the file that $CONVERSION_REGISTER_LOG names, so a
// test can count the registrations across loads and tell the modules apart,
// and gives REGISTER_RESULT.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() {
  if (const char* log = std::getenv("CONVERSION_REGISTER_LOG")) {
    if (std::FILE* file = std::fopen(log, "a")) {
      std::fputs(REGISTER_TAG "\n", file);
      std::fclose(file);
    }
  }
  return REGISTER_RESULT;
}
