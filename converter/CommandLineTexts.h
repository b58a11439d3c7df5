// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line prints while a batch runs. Pure, any thread. Paths
// are printed as their own bytes when they are printable text, else quoted
// as a shell reads them back (TerminalText), so that no name can print a
// line of its own or send the terminal a control sequence.
#pragma once

#include "converter/CConversionBatch.h"

#include <QByteArray>

// "[12/40] OK  <source> -> <target>" for the `done`th job to end of
// `total`; the state word is "OK", "失败", "已跳过", or "未转换" for one
// that waits again (a stop ended it). A reason ends the line:
// "[3/40] 失败  <source> -> <target>: 磁盘已满", "[4/40] 未转换  ...: 已停止".
QByteArray FinishedFileLine(int done, int total, CJobState state, const std::string& source, const std::string& target,
                            ConversionFailure failure = ConversionFailure::kNone);
// "[#########-----------]  45% 18/40 0:12 剩余 0:15", `width` characters of
// bar between the brackets.
QByteArray ProgressBarLine(const CBatchReport& report, int width);
// "所有操作已完成! OK: 38, 已跳过: 1, 失败: 1, 用时 0:42"; after a stop it
// begins "已停止!" and counts the files not converted too.
QByteArray SummaryLine(const CBatchReport& report);
