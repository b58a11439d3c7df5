// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window's status label says about the disk of the
// recording: a warning while less than a minute of audio fits, and the text
// for a recording that the full disk stopped. Pure functions; any thread.
#pragma once

#include <QString>

#include <cstdint>

namespace DiskSpaceStatus {

inline constexpr std::int64_t kWarnSeconds = 60;
// Shown translated (context "DiskSpaceStatus").
inline constexpr const char* kStopped = QT_TRANSLATE_NOOP("DiskSpaceStatus", "磁盘空间不足，录音已停止");

// "磁盘空间仅够录制 N 秒", in the program's language, when `secondsLeft` is below kWarnSeconds; an empty
// text when there is more, or when it is not known (-1).
QString Warning(std::int64_t secondsLeft);

}  // namespace DiskSpaceStatus
