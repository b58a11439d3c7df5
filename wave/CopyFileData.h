// Copies bytes from one open file into another in large pieces: in the
// kernel where the two file systems allow it (copy_file_range), else through
// a buffer of 1 MiB. Blocks on both files; any thread.
#pragma once

#include "platform/win32/WriteAll.h"

#include <sys/types.h>

#include <cstdint>

// Copies `bytes` bytes from offset `fromOffset` of `from` to `toOffset` of
// `to`, or, with kAtFilePosition, to the position of `to` (a device or a
// pipe). 0, or the errno of the step that failed (EIO when `from` ends
// early). Neither file's position moves, except that of `to` when written
// at its position.
int CopyFileData(int from, off_t fromOffset, int to, off_t toOffset, std::uint64_t bytes);
