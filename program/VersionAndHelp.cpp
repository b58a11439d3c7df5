// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/VersionAndHelp.h"

#include <cstdio>
#include <string_view>

namespace {

// An answer the user cannot see (a full disk, a closed pipe) is a failure.
int WrittenStatus() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

}  // namespace

std::optional<int> AnswerVersionOrHelp(int argc, char* argv[], const char* program, const char* summary) {
  for (int index = 1; index < argc; ++index) {
    std::string_view argument(argv[index]);
    if (argument == "--version") {
      std::printf("%s %s\n", program, AUDIOTOOLS_VERSION);
      return WrittenStatus();
    }
    if (argument == "--help") {
      std::printf(
          "usage: %s [--version | --help]\n"
          "%s\n"
          "\n"
          "  --version  print the version and exit\n"
          "  --help     print this help and exit\n",
          program, summary);
      return WrittenStatus();
    }
  }
  return std::nullopt;
}
