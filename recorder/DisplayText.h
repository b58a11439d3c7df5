// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the live display: elapsed seconds, byte position, captions,
// the status label's texts and which of them a recording shows, in the
// program's language; and how the delay box's text reads as a number. Pure
// functions; any thread.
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

// The status label's own texts, translated in the window's context
// ("RecorderWindow").
enum class Status {
  Recording,      // "正在录制..."
  NotStarted,     // "无法开始录音"
  Interrupted,    // "录音已中断"
  SourceMissing,  // "所选录音源不可用"
  Paused,         // "已暂停"
};
QString StatusText(Status status);

// What a running recording tells of itself.
struct RecordingFacts {
  bool interrupted = false;     // its device failed
  QString diskWarning;          // DiskSpaceStatus::Warning, empty while there is room
  std::uint64_t lostBytes = 0;  // sound the device lost
  std::int64_t bytesPerSecond = 0;
};
// The status of a running recording, the most pressing first: cut off, the
// disk running out of room (which matters more than audio already lost),
// sound lost (LostAudio), else "正在录制...".
QString RecordingStatus(const RecordingFacts& facts);

// A text read as C's atoi reads it: white space, a sign, the leading digits;
// a text that begins with no number is 0. Kept within int.
int LeadingInteger(const QString& text);

}  // namespace DisplayText
