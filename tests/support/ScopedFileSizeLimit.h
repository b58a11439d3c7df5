// SPDX-License-Identifier: GPL-3.0-or-later
// A file size limit for this process while the object lives, so that a
// write fails part-way (EFBIG) where a test wants it to.
#pragma once

#include <signal.h>
#include <sys/resource.h>

#include <cstdint>

class ScopedFileSizeLimit {
 public:
  // Limits every file this process writes to `bytes`; SIGXFSZ is ignored
  // meanwhile, so a write past the limit fails instead of ending the
  // process. The limit and the signal's handling are the whole process's:
  // meant for a test that runs in a process of its own, as CTest runs each.
  explicit ScopedFileSizeLimit(std::uint64_t bytes);
  // Gives back the limit and the signal's handling found before.
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  // Whether the limit is in force.
  bool Applied() const { return m_applied; }

 private:
  struct sigaction m_oldAction {};
  rlimit m_oldLimit{};
  bool m_applied = false;
};
