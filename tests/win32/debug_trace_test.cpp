// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_debug.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// What one trace call writes to stderr in a fresh child, whose setting is
// read for the first time there.
std::string TraceInChild(const char* setting, const char* area) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  // Each case gets its own process, so an environment change made for one case reaches neither the
  // test runner nor the next case.
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], STDERR_FILENO);
    if (setting)
      setenv("AUDIOTOOLS_DEBUG", setting, 1);
    else
      unsetenv("AUDIOTOOLS_DEBUG");
    DebugTrace(area, "%s failed: %d", "pa_context_connect", 7);
    OutputDebugStringA(nullptr);  // never a crash
    std::fflush(stderr);
    // Leaves without running the exit handlers and static destructors inherited from the test
    // runner; stdio is not flushed either, hence the fflush before it.
    _exit(0);
  }
  // The parent's write end has to go before the read loop: while it is open, read never reports
  // end of file and the loop would hang.
  close(pipeFds[1]);
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

}  // namespace

TEST(DebugTrace, WritesOnlyTheAreasTheSettingNames) {
  // A null setting leaves the variable unset, which differs from the empty text. "pul" with area
  // "pulse" shows that part of an area's name does not select it.
  struct Case {
    const char* setting;
    const char* area;
    bool written;
  } cases[] = {
      {nullptr, "pulse", false},
      {"", "pulse", false},
      {"0", "pulse", false},
      {"1", "pulse", true},
      {"all", "com", true},
      {"pulse", "pulse", true},
      {"pulse,ffmpeg,com", "com", true},
      {"pulse,ffmpeg", "com", false},
      {"pul", "pulse", false},
      {"ffmpeg", "pulse", false},
  };
  for (const Case& c : cases) {
    std::string expected = c.written ? std::string("audiotools[") + c.area + "]: pa_context_connect failed: 7\n" : "";
    EXPECT_EQ(TraceInChild(c.setting, c.area), expected) << (c.setting ? c.setting : "(unset)") << " / " << c.area;
  }
}
