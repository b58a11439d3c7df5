// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ShellCommand.h"

#include <cstdio>
#include <memory>

// Reads the command's output to its end and appends by length, so zero bytes are kept. The
// pointer's deleter is pclose, which waits for the shell; the exit status is dropped.
std::string CommandOutput(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  if (!pipe) return output;
  char chunk[4096];
  std::size_t count;
  while ((count = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0) output.append(chunk, count);
  return output;
}
