// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SaveTypes.h"

#include <QCoreApplication>
#include <QStringList>

#include <array>

namespace {

// One fixed table of save types, looked up by name or by position. The position is the type index
// throughout: SaveTypesFilter writes its pairs in this order, so the dialog's filter index is an
// index here too. Entry 0 is the fallback for bad indexes, so reordering changes the default.
constexpr std::array kTypes = {
    SaveType{"wav", "wav", QT_TRANSLATE_NOOP("SaveTypes", "声音文件（*.wav)"), std::nullopt},
    SaveType{"flac", "flac", QT_TRANSLATE_NOOP("SaveTypes", "FLAC 无损音频"), AudioFileType::kFlac},
    SaveType{"opus", "opus", QT_TRANSLATE_NOOP("SaveTypes", "Opus 音频"), AudioFileType::kOpus},
    SaveType{"mp3", "mp3", QT_TRANSLATE_NOOP("SaveTypes", "MP3 音频"), AudioFileType::kMp3},
    SaveType{"ogg", "ogg", QT_TRANSLATE_NOOP("SaveTypes", "Ogg Vorbis 音频"), AudioFileType::kVorbis},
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

// The match is exact and case-sensitive: "flac" gives 1, "FLAC" nothing.
std::optional<int> SaveTypeIndex(const QString& name) {
  for (std::size_t k = 0; k < kTypes.size(); ++k)
    if (name == QLatin1String(kTypes[k].name)) return static_cast<int>(k);
  return std::nullopt;
}

const SaveType& SaveTypeAt(int index) {
  // Both -1 and 5 fall outside the five entries and give entry 0, wav.
  const bool known = index >= 0 && static_cast<std::size_t>(index) < kTypes.size();
  return kTypes[known ? static_cast<std::size_t>(index) : 0];
}

QString SaveTypeName(int index) { return QString::fromLatin1(SaveTypeAt(index).name); }
