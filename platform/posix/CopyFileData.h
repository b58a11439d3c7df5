// SPDX-License-Identifier: GPL-3.0-or-later
// Copies bytes from one open file into another without them passing through
// the process where the kernel can: within a file system by copy_file_range
// (which may share the blocks), across file systems by sendfile, and only
// where neither serves, through a buffer. Blocks on both files; any thread.
#pragma once

#include "platform/posix/WriteAll.h"

#include <sys/types.h>

#include <cstdint>

// Copies `bytes` bytes from offset `fromOffset` of `from` to `toOffset` of
// `to`, or, with kAtFilePosition, to the position of `to` (a device or a
// pipe). 0, or the errno of the step that failed (EIO when `from` ends
// early). The position of `from` stays; that of `to` may move.
[[nodiscard]] int CopyFileData(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t bytes);
