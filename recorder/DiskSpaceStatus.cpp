#include "recorder/DiskSpaceStatus.h"

namespace DiskSpaceStatus {

QString Warning(std::int64_t secondsLeft) {
  if (secondsLeft < 0 || secondsLeft >= kWarnSeconds) return QString();
  return QStringLiteral("磁盘空间仅够录制 ") + QString::number(secondsLeft) + QStringLiteral(" 秒");
}

}  // namespace DiskSpaceStatus
