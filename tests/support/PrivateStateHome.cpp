// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/PrivateStateHome.h"

#include <algorithm>
#include <system_error>

// Lists the recordings folder by file name. With the error code given, a folder that does not
// exist yields an end iterator instead of an exception, and the list stays empty.
std::vector<std::string> PrivateStateHome::Recordings() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(RecordingsFolder(), error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}
