// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the live display: elapsed seconds, byte position, captions,
// in the program's language. Pure functions; any thread.
#pragma once

#include <QString>

#include <cstdint>

namespace DisplayText {

// The program's own maker credit, shown in the caption and the status bar.
inline const QString kWebAddress = QStringLiteral("www.quillmoor.example");
// "Quillmoor 项目组".
QString Author();

// "Quillmoor录音机V1.0.0 【<web address>】", the caption at start-up.
QString StartCaption();
// The caption while recording: the start caption's text followed by
// " 已经录制时间(秒):" and the elapsed seconds.
QString RecordingCaption(std::int64_t bytes, std::int64_t bytesPerSecond);

// bytes / bytesPerSecond rounded to two decimals, halves away from zero, as
// text without trailing zeros or a point for whole numbers: 1.5, 2, 1.54.
// The division is done exactly, so a half in the third decimal always rounds
// away from zero. bytesPerSecond must be positive.
QString ElapsedSeconds(std::int64_t bytes, std::int64_t bytesPerSecond);

// "位置:", CR LF, the byte count, "/字节".
QString Position(std::int64_t bytes);

// "丢失 0.4 秒音频": the seconds of `bytes` at `bytesPerSecond`, to a tenth,
// halves away from zero, never below 0.1 for a loss of any length, and
// without a trailing zero or point ("丢失 1 秒音频"). bytesPerSecond must be
// positive.
QString LostAudio(std::uint64_t bytes, std::int64_t bytesPerSecond);

}  // namespace DisplayText
