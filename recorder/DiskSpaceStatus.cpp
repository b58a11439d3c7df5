// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/DiskSpaceStatus.h"

#include <QCoreApplication>

namespace DiskSpaceStatus {

// Gives the low-disk text for 0 to 59 seconds left and an empty string for other values, negative
// ones included.
QString Warning(std::int64_t secondsLeft) {
  if (secondsLeft < 0 || secondsLeft >= kWarnSeconds) return QString();
  return QCoreApplication::translate("DiskSpaceStatus", "磁盘空间仅够录制 %1 秒").arg(secondsLeft);
}

}  // namespace DiskSpaceStatus
