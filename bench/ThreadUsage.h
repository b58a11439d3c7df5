// SPDX-License-Identifier: GPL-3.0-or-later
// Where a benchmark's own process spends its CPU: the whole process, and
// each thread with its wake-ups, read from /proc between two snapshots.
#pragma once

#include <QByteArray>
#include <QString>

#include <map>

// User and system CPU time of this process so far.
double ProcessCpuSeconds();

struct ThreadUsage {
  QByteArray name;
  double cpuSeconds = 0;
  long wakeUps = 0;  // voluntary context switches
};

// Every thread of this process, by thread id.
std::map<QString, ThreadUsage> ThreadUsages();

// Prints what each thread used between the two snapshots; idle threads are
// left out.
void PrintThreadUsage(const std::map<QString, ThreadUsage>& atStart, const std::map<QString, ThreadUsage>& atStop);
