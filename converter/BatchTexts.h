// SPDX-License-Identifier: GPL-3.0-or-later
// The texts a batch shows, in the program's language: a row's state and the
// status line while it runs and at its end. Pure, any thread.
#pragma once

#include "converter/CConversionBatch.h"
#include "converter/CScanProblem.h"

#include <QString>

// A time as m:ss, or h:mm:ss from an hour on.
QString Clock(std::chrono::milliseconds time);
// "" waiting, "转换中" or "转换中 37%" converting, "OK", "失败", "已跳过".
QString JobStateText(CJobState state, int percent);
// Why a job did not convert, as its row and its line say it: "磁盘已满"...;
// "" for kNone.
QString FailureText(ConversionFailure failure);
// The state of a row that tells a place the scan could not take in: "未读取".
QString ScanProblemStateText();
// What kept the scan from it: "无法读取此文件夹 (<the system's reason>)",
// "路径过长", "无法开始扫描 (<the system's reason>)".
QString ScanProblemText(const CScanProblem& problem);
// "正在转换: 已完成 3/32, 已用 0:12, 剩余 1:05": rows done (converted,
// failed or skipped) of all, the time since the start and the time still to go
// ("--:--" until it can be told).
QString BatchStatusText(const CBatchReport& report);
// "所有操作已完成!", or after a stop "已停止, 已完成 3/32"; either followed
// by " 已跳过: N" when rows were skipped and " 失败: N" when rows failed.
QString BatchEndText(const CBatchReport& report);
