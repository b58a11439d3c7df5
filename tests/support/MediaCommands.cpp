// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/MediaCommands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Runs programs found through PATH as child processes and blocks until each has ended. RunProgram
// does the starting and waiting; the other functions build an argument list for it. Where the
// program's answer is wanted, its standard output goes to a file that is read back and then
// deleted. Standard error stays the caller's, so messages of a failing command show up in the
// test's log.
extern char** environ;

bool RunProgram(const std::vector<std::string>& argv, const std::string& output) {
  std::vector<char*> args;
  // The pointers borrow the strings of `argv`, which outlives the call. `argv` must hold at least
  // the program's name, since args[0] is what gets looked up.
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!output.empty())
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself; there is no child to wait for then.
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // A child ended by a signal has no exit status and counts as failed.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool RunProgramForOutput(const std::vector<std::string>& argv, std::string& output) {
  char name[] = "/tmp/program-output.XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  // Only the unique name is needed: RunProgram has the child open the file again by that name.
  close(fd);
  const bool ran = RunProgram(argv, name);
  {
    std::ifstream in(name, std::ios::binary);
    // Read even when the program failed, so `output` then holds what it printed before that.
    output.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::remove(name);
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  return ran;
}

bool MakeWithFfmpeg(const std::vector<std::string>& args, const std::string& path) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
  argv.insert(argv.end(), args.begin(), args.end());
  // ffmpeg takes options for the file named after them, so the output path comes last.
  argv.push_back(path);
  return RunProgram(argv);
}

std::string Probe(const std::string& path, const std::string& section, const std::string& entry) {
  const std::string out = path + ".probe";
  std::vector<std::string> argv{"ffprobe", "-v", "error"};
  // Container entries belong to no stream, so only "stream" gets a selection.
  if (section == "stream") argv.insert(argv.end(), {"-select_streams", "a:0"});
  argv.insert(argv.end(), {"-show_entries", section + "=" + entry, "-of", "default=nw=1:nk=1", path});
  std::string value;
  if (RunProgram(argv, out)) {
    std::ifstream in(out);
    std::getline(in, value);
    if (!value.empty() && value.back() == '\r') value.pop_back();
  }
  std::remove(out.c_str());
  return value;
}
