// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/VersionAndHelp.h"

#include <cstdio>

namespace {

// An answer the user cannot see (a full disk, a closed pipe) is a failure.
int WrittenStatus() { return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1; }

}  // namespace

int AnswerVersion(const char* program) {
  std::printf("%s %s\n", program, AUDIOTOOLS_VERSION);
  return WrittenStatus();
}

int AnswerHelp(const std::string& help) {
  std::fputs(help.c_str(), stdout);
  return WrittenStatus();
}
