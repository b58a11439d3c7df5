// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's bytes as a file on disk, for readers that take a file name.
// One per process: libFuzzer runs inputs one after another on one thread.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class FuzzInputFile {
 public:
  FuzzInputFile() {
    char name[] = "/tmp/fuzz-input.XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    m_path = name;
  }
  ~FuzzInputFile() { unlink(m_path.c_str()); }

  // Replaces the file's content with the input; false if it cannot be written.
  bool Write(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};
