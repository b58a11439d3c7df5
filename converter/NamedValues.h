// SPDX-License-Identifier: GPL-3.0-or-later
// A small table of an enum's values and the stable names the command line
// and the settings use for them, looked up both ways. Pure, any thread.
#pragma once

#include <QByteArray>

#include <cstddef>

template <typename T>
struct CNamedValue {
  T value;
  const char* name;
};

// The name of `value` in `table`; "" when it has none.
template <typename T, std::size_t N>
const char* NameIn(const CNamedValue<T> (&table)[N], T value) {
  for (const CNamedValue<T>& entry : table)
    if (entry.value == value) return entry.name;
  return "";
}

// Sets `value` from its name in `table`; false, leaving it, for any other.
template <typename T, std::size_t N>
[[nodiscard]] bool ParseNameIn(const CNamedValue<T> (&table)[N], const QByteArray& name, T& value) {
  for (const CNamedValue<T>& entry : table)
    if (name == entry.name) {
      value = entry.value;
      return true;
    }
  return false;
}
