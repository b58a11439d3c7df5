// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SaveTypes.h"

#include <QCoreApplication>

#include <array>

namespace {

constexpr std::array kTypes = {
    SaveType{"wav", "wav", QT_TRANSLATE_NOOP("SaveTypes", "声音文件（*.wav)")},
};

}  // namespace

std::span<const SaveType> SaveTypes() { return kTypes; }

QString SaveTypesFilter() {
  QStringList parts;
  for (const SaveType& type : kTypes)
    parts << QCoreApplication::translate("SaveTypes", type.description)
          << QStringLiteral("*.") + QString::fromLatin1(type.extension);
  return parts.join(QLatin1Char('|'));
}

std::optional<int> SaveTypeIndex(const QString& name) {
  for (std::size_t k = 0; k < kTypes.size(); ++k)
    if (name == QLatin1String(kTypes[k].name)) return static_cast<int>(k);
  return std::nullopt;
}

QString SaveTypeName(int index) {
  const bool known = index >= 0 && static_cast<std::size_t>(index) < kTypes.size();
  return QString::fromLatin1(kTypes[known ? static_cast<std::size_t>(index) : 0].name);
}
