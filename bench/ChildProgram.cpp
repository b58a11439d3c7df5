// SPDX-License-Identifier: GPL-3.0-or-later
#include "ChildProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// Spawns a program, waits for it and reports its CPU time and how it ended. Each wait goes through
// Reap, which stores the exit status and CPU time once, so Stop, Wait, HasEnded and the destructor
// can follow one another in any order. CpuSeconds reads /proc until then and the stored total
// afterwards.
extern char** environ;

namespace {
// How long Stop waits for a program it interrupted.
constexpr auto kStopTimeout = std::chrono::seconds(10);
}  // namespace

ChildProgram::ChildProgram(const std::vector<std::string>& argv, const std::string& output, const std::string& errors) {
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn call. posix_spawnp wants
  // non-const pointers and a null one at the end.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!errors.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // A benchmark started in the background ignores interrupts; its peer
  // must not inherit that, or Stop could not end it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  // A failed spawn resets m_pid to -1, the value by which Started() tells the other methods that
  // there is no child.
  if (posix_spawnp(&m_pid, args[0], &actions, &attributes, args.data(), environ) != 0) m_pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

ChildProgram::~ChildProgram() {
  // With m_pid at -1, kill would signal every process this one may signal, so a child that never
  // started must return here.
  if (!Started() || m_ended) return;
  kill(m_pid, SIGTERM);
  Reap();
}

double ChildProgram::CpuSeconds() const {
  if (m_ended) return m_endedCpuSeconds;
  std::ifstream stat("/proc/" + std::to_string(m_pid) + "/stat");
  const std::string line(std::istreambuf_iterator<char>(stat), {});
  // Without a child the path names pid -1, nothing is read and the result is -1 as well.
  return line.empty() ? -1 : StatCpuSeconds(line);
}

bool ChildProgram::Stop() {
  if (!Started()) return false;
  // A program that had already ended is reaped with how it ended.
  if (!m_ended) kill(m_pid, SIGINT);
  const auto deadline = std::chrono::steady_clock::now() + kStopTimeout;
  // Polls because wait4 has no timeout of its own; the 10 ms sleep keeps the wait from using much
  // CPU.
  while (!Reap(WNOHANG) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!m_ended) {
    kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait has no deadline. A child that it killed
    // did not exit normally, and Stop returns false.
    Reap();
  }
  return m_ended && ExitedWithZero();
}

bool ChildProgram::Wait() { return Started() && Reap() && ExitedWithZero(); }

bool ChildProgram::ExitedWithZero() const { return WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0; }

bool ChildProgram::Reap(int options) {
  // A reaped pid no longer names this child, so the stored result answers every later call.
  if (m_ended) return true;
  rusage usage{};
  // With WNOHANG wait4 returns 0 while the child runs, and -1 on an error; both count as not
  // ended.
  if (wait4(m_pid, &m_status, options, &usage) != m_pid) return false;
  m_ended = true;
  m_endedCpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return true;
}

std::string ChildProgram::Ending() const {
  if (!Started()) return "not started";
  if (!m_ended) return "still running";
  if (WIFEXITED(m_status)) return "exit status " + std::to_string(WEXITSTATUS(m_status));
  if (WIFSIGNALED(m_status)) return "signal " + std::to_string(WTERMSIG(m_status));
  return "status " + std::to_string(m_status);
}

bool RunTimed(const std::vector<std::string>& argv, double& seconds) {
  const auto start = std::chrono::steady_clock::now();
  ChildProgram program(argv);
  const bool succeeded = program.Wait();
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return succeeded;
}

double StatCpuSeconds(const std::string& statLine) {
  // The name field may hold spaces and parentheses: the fields count from
  // the last ')'. After it: state is field 3, utime 14 and stime 15.
  std::istringstream fields(statLine.substr(statLine.rfind(')') + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14) utime = std::stod(field);
    if (number == 15) stime = std::stod(field);
  }
  // Both fields are in clock ticks: at 100 ticks a second, utime 150 and stime 50 make 2.0 s.
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}
