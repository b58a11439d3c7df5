// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScopedEnvironment.h"

#include <algorithm>
#include <cstdlib>

// Changes environment variables and puts them back. Set and Unset first have Remember note the
// value found, and the destructor goes through the notes, setting what had a value and unsetting
// what had none.
ScopedEnvironment::~ScopedEnvironment() {
  for (auto saved = m_saved.rbegin(); saved != m_saved.rend(); ++saved) {
    if (saved->second)
      ::setenv(saved->first.c_str(), saved->second->c_str(), 1);
    else
      ::unsetenv(saved->first.c_str());
  }
}

void ScopedEnvironment::Set(const std::string& name, const std::string& value) {
  Remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void ScopedEnvironment::Unset(const std::string& name) {
  Remember(name);
  ::unsetenv(name.c_str());
}

void ScopedEnvironment::Remember(const std::string& name) {
  // Only the first change is noted: from A=1, Set to 2 and then to 3 still goes back to 1.
  if (std::any_of(m_saved.begin(), m_saved.end(), [&](const auto& saved) { return saved.first == name; })) return;
  const char* value = std::getenv(name.c_str());
  // Copied, because a later setenv may invalidate getenv's pointer.
  m_saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}
