// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThreadUsage.h"

#include "ChildProgram.h"

#include <QDir>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

// Measures CPU time, for the process through getrusage and for its threads from /proc/self/task.
// ThreadUsages takes a snapshot; a caller takes one at each end of a run, and PrintThreadUsage
// prints the differences, matched by thread id. A thread that ended before the second snapshot is
// not printed.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

namespace {

long VoluntarySwitches(const QString& tid) {
  QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  // Matching the start of the line keeps out nonvoluntary_ctxt_switches, which contains the same
  // text.
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("voluntary_ctxt_switches:")) return line.mid(line.indexOf(':') + 1).trimmed().toLong();
  return 0;
}

}  // namespace

std::map<QString, ThreadUsage> ThreadUsages() {
  std::map<QString, ThreadUsage> threads;
  for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    // A thread can end between the listing and this open; it is left out.
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    threads[tid] = {line.mid(open + 1, close - open - 1), StatCpuSeconds(line.toStdString()), VoluntarySwitches(tid)};
  }
  return threads;
}

void PrintThreadUsage(const std::map<QString, ThreadUsage>& atStart, const std::map<QString, ThreadUsage>& atStop) {
  for (const auto& [tid, thread] : atStop) {
    const auto start = atStart.find(tid);
    // A thread that began after the first snapshot has no entry there, so its whole usage counts.
    const bool old = start != atStart.end();
    const double cpuSeconds = thread.cpuSeconds - (old ? start->second.cpuSeconds : 0);
    const long wakeUps = thread.wakeUps - (old ? start->second.wakeUps : 0);
    if (cpuSeconds > 0)
      std::printf("thread %s (%s): %.2f s CPU, %ld wake-ups\n", thread.name.constData(), tid.toLatin1().constData(),
                  cpuSeconds, wakeUps);
  }
}
