// SPDX-License-Identifier: GPL-3.0-or-later
// What the Recorder window's status says when a recording did not start:
// "无法开始录音" and why, in the program's language. Pure; any thread.
#pragma once

#include "capture/WaveRecord.h"

#include <QString>

// "无法开始录音: 没有声音服务器", "...: 录音文件夹无法写入", "...: 磁盘已满";
// "所选录音源不可用" for a source that is not there, as a pick says it;
// "无法开始录音" alone for a device that refused.
QString StartFailureStatus(WaveRecord::StartFailure failure);
