// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/RecoveryFolder.h"

#include "capture/FreeDiskSpace.h"
#include "platform/posix/OpenSafeFolder.h"
#include "platform/posix/UniqueFd.h"
#include "platform/win32/win32_debug.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr int kNameAttempts = 100;
constexpr char kExtension[] = ".wav";

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* user = ::getpwuid(::getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// XDG_STATE_HOME counts only as an absolute path, as the XDG rules say.
std::string StateHome() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return state;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.local/state";
}

constexpr char kRecordingsName[] = "recordings";

bool IsRecordingName(const std::string& name) {
  const std::size_t length = sizeof kExtension - 1;
  return name.size() > length && name[0] != '.' && name.compare(name.size() - length, length, kExtension) == 0;
}

// "recording-20250102-130405", the start time on the local clock.
std::string StartTimeName() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char name[40];
  std::strftime(name, sizeof name, "recording-%Y%m%d-%H%M%S", &local);
  return name;
}

// Where a name stands among the takes: its start time, then the number
// CreateRecording gave a second take of the same second ("-2" comes after
// the plain name, "-10" after "-9"). Any other name is its own start time.
std::pair<std::string, int> TakeOrder(const std::string& name) {
  const std::string stem = name.substr(0, name.size() - (sizeof kExtension - 1));
  const std::size_t dash = stem.rfind('-');
  // A take's number follows the time of day, "-130405": six digits after a dash.
  const std::size_t timeDash = dash == std::string::npos || dash == 0 ? std::string::npos : stem.rfind('-', dash - 1);
  const bool numbered = timeDash != std::string::npos && dash - timeDash == 7 && dash + 1 < stem.size() &&
                        stem.size() - dash <= 4 &&
                        std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dash) + 1, stem.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
  if (!numbered) return {stem, 1};
  return {stem.substr(0, dash), std::stoi(stem.substr(dash + 1))};
}

}  // namespace

namespace RecoveryFolder {

int Open(std::string& folder) {
  const std::string stateHome = StateHome();
  if (stateHome.empty()) return ENOENT;
  const std::string parent = stateHome + "/audiotools";
  folder = parent + '/' + kRecordingsName;
  // The way there is one that no one else can change, so that no one else
  // can move the recordings away or put a folder of theirs in its place.
  std::string refusal;
  const UniqueFd above = OpenSafeFolder(parent, refusal);
  if (!above) {
    DebugTrace("capture", "no recording folder: %s", refusal.c_str());
    return EACCES;
  }
  if (::mkdirat(above.Get(), kRecordingsName, kPrivateFolderMode) != 0 && errno != EEXIST) return errno;
  // Checked and corrected through one descriptor of the folder itself, so a
  // link put in its place meanwhile is refused, not followed.
  UniqueFd fd(::openat(above.Get(), kRecordingsName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return errno == ELOOP ? ENOTDIR : errno;
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) return errno;
  if (status.st_uid != ::geteuid()) return EACCES;
  if ((status.st_mode & 07777) != kPrivateFolderMode && ::fchmod(fd.Get(), kPrivateFolderMode) != 0) return errno;
  return 0;
}

int CheckRoom(std::uint64_t bytes) {
  std::string folder;
  if (int error = Open(folder)) return error;
  if (::access(folder.c_str(), W_OK) != 0) return errno;
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return errno;
  const std::int64_t available = FreeDiskSpace::Available(fd.Get());
  return available >= 0 && static_cast<std::uint64_t>(available) <= bytes ? ENOSPC : 0;
}

int CreateRecording(const WAVEFORMATEX& format, CWaveFileWriter& file) {
  std::string folder;
  if (int error = Open(folder)) return error;
  const std::string base = folder + '/' + StartTimeName();
  for (int attempt = 1; attempt <= kNameAttempts; ++attempt) {
    const std::string path = base + (attempt == 1 ? std::string() : '-' + std::to_string(attempt)) + kExtension;
    const int error = file.Create(path, format);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

std::vector<std::unique_ptr<CWaveFileWriter>> FindLeftRecordings() {
  std::vector<std::unique_ptr<CWaveFileWriter>> found;
  std::string folder;
  if (Open(folder) != 0) return found;
  std::vector<std::string> names;
  if (DIR* listing = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(listing))
      if (IsRecordingName(entry->d_name)) names.emplace_back(entry->d_name);
    ::closedir(listing);
  }
  // The names carry the start time, so their order is that of the takes.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return TakeOrder(a) < TakeOrder(b); });
  for (const std::string& name : names) {
    auto file = std::make_unique<CWaveFileWriter>();
    if (file->Reopen(folder + '/' + name) != 0) continue;
    // A file that is not the user's own, or that others may change, is
    // not the user's recording whatever it holds: it is left as it is.
    struct stat status {};
    if (::fstat(file->Descriptor(), &status) != 0 || status.st_uid != ::geteuid() ||
        (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
      continue;
    // A take that never got its first sound is nothing to save.
    if (file->GetDataSize() == 0) {
      if (int error = file->Remove())
        DebugTrace("capture", "a take without audio stays: %s: %s", name.c_str(), std::strerror(error));
      continue;
    }
    found.push_back(std::move(file));
  }
  return found;
}

}  // namespace RecoveryFolder
