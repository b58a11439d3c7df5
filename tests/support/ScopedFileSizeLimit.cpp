// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScopedFileSizeLimit.h"

// Lowers the soft file size limit and gives it back later. SIGXFSZ is ignored first, as its
// default action ends the process. The hard limit is left alone, so that the old soft limit can be
// set again.
ScopedFileSizeLimit::ScopedFileSizeLimit(std::uint64_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &m_oldAction);
  if (getrlimit(RLIMIT_FSIZE, &m_oldLimit) != 0) return;
  rlimit limit = m_oldLimit;
  limit.rlim_cur = bytes;
  m_applied = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  if (m_applied) setrlimit(RLIMIT_FSIZE, &m_oldLimit);
  sigaction(SIGXFSZ, &m_oldAction, nullptr);
}
