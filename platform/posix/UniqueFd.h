// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX file descriptor owned by one object, closed with it.
#pragma once

#include <unistd.h>

#include <utility>

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : m_fd(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    UniqueFd(std::move(other)).Swap(*this);
    return *this;
  }
  ~UniqueFd() { Reset(); }

  int Get() const { return m_fd; }
  explicit operator bool() const { return m_fd >= 0; }
  // Closes now, whatever close says: for a descriptor whose writes are
  // checked otherwise, or that was only read.
  void Reset() { static_cast<void>(Close()); }
  // Closes now; gives close's result (0, or -1 with errno set), which may
  // report a write that failed late.
  [[nodiscard]] int Close() {
    int fd = std::exchange(m_fd, -1);
    return fd >= 0 ? ::close(fd) : 0;
  }
  void Swap(UniqueFd& other) noexcept { std::swap(m_fd, other.m_fd); }

 private:
  int m_fd = -1;
};
