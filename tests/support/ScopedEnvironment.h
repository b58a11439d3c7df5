// SPDX-License-Identifier: GPL-3.0-or-later
// Environment variables changed for one scope: each goes back to what it was
// before its first change (set or unset) when the object goes.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ScopedEnvironment(const std::string& name, const std::string& value) { Set(name, value); }
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const std::string& name, const std::string& value);
  void Unset(const std::string& name);

 private:
  void Remember(const std::string& name);

  // The value of each name before its first change; nullopt: it was unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};
