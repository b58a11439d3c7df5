// SPDX-License-Identifier: GPL-3.0-or-later
// A program a benchmark runs beside what it measures: the peer it compares
// against, or a player that feeds the sound server. Spawned without a shell
// and without QProcess, whose pipes and watchers would add their own work to
// the benchmark's process.
//
// A benchmark prints a figure against a peer only once the peer has ended as
// asked (Stop) and shown measurable CPU time.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

class ChildProgram {
 public:
  // Starts argv[0], found on PATH: standard input /dev/null, standard output
  // into `output` (created or emptied), standard error into `errors` the
  // same way or, when that is empty, this process's own; interrupt and
  // termination signals at their defaults whatever this process ignores.
  explicit ChildProgram(const std::vector<std::string>& argv, const std::string& output = "/dev/null",
                        const std::string& errors = "");
  // A program still running is ended (SIGTERM) and waited for.
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Started() const { return m_pid > 0; }
  // User and system CPU time so far: while it runs from /proc (-1 when that
  // cannot be read), once it has ended that of its whole run.
  double CpuSeconds() const;
  // Interrupts it as Ctrl-C would and waits for its end; one still running
  // after 10 s is killed. True when it exited with status 0.
  bool Stop();
  // Waits for it to end by itself; true when it exited with status 0.
  bool Wait();
  // Whether it has ended, without waiting.
  bool HasEnded() { return Started() && Reap(WNOHANG); }
  // How it ended, for a benchmark's refusal: "exit status 1", "signal 9".
  std::string Ending() const;

 private:
  // Reaps it once it has ended (waiting for that unless WNOHANG is given);
  // true when it has.
  bool Reap(int options = 0);
  bool ExitedWithZero() const;

  pid_t m_pid = -1;
  bool m_ended = false;
  int m_status = 0;
  double m_endedCpuSeconds = 0;
};

// Runs a program to its end: true when it exited with 0. `seconds` gets the
// wall time from its start to its end, as seen from outside the program.
bool RunTimed(const std::vector<std::string>& argv, double& seconds);

// User and system CPU time from a /proc/.../stat line.
double StatCpuSeconds(const std::string& statLine);
