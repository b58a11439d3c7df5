// SPDX-License-Identifier: GPL-3.0-or-later
// Writing every byte: write() and pwrite() may take less than they are
// given, and a signal may interrupt them. Any thread; blocks on the file.
#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <span>

// The offset that means "at the file position, moving it on".
inline constexpr off_t kAtFilePosition = -1;

// Writes `pieces` one after the other, in as few calls as it can, at the
// file position or, from `offset`, without moving it. 0 when all was
// written, else the errno of the call that failed (ENOSPC when the file
// takes nothing more). `pieces` is used up as it is written.
[[nodiscard]] int WriteAll(int fd, std::span<iovec> pieces, off_t offset = kAtFilePosition);

// The same for one piece.
[[nodiscard]] int WriteAll(int fd, const void* data, std::size_t size, off_t offset = kAtFilePosition);
