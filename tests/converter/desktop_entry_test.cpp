// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's menu entry offers it for the files it converts: every
// MIME type it declares names files that the scan lists, by the machine's
// own MIME database and the FFmpeg on it.
#include "converter/CMediaFileTest.h"
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

#include <QFile>
#include <QMimeDatabase>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QStringList DeclaredMimeTypes() {
  QFile entry(QStringLiteral(CONVERTER_DESKTOP_ENTRY));
  if (!entry.open(QIODevice::ReadOnly)) return {};
  for (const QByteArray& line : entry.readAll().split('\n'))
    if (line.startsWith("MimeType=")) return QString::fromUtf8(line.mid(9)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  return {};
}

TEST(ConverterDesktopEntry, EveryMimeTypeItDeclaresIsOneTheScanLists) {
  const QStringList declared = DeclaredMimeTypes();
  ASSERT_FALSE(declared.isEmpty());
  const CMediaFileTest scan(FfmpegMediaExtensions());
  const QMimeDatabase mime;
  for (const QString& name : declared) {
    const QMimeType type = mime.mimeTypeForName(name);
    ASSERT_TRUE(type.isValid()) << name.toStdString() << " is no MIME type this machine knows";
    EXPECT_EQ(type.name(), name) << "an alias of " << type.name().toStdString();
    // ASF, which holds WMA and WMV, is filed under application/.
    EXPECT_TRUE(name.startsWith(QLatin1String("audio/")) || name.startsWith(QLatin1String("video/")) ||
                name == QLatin1String("application/vnd.ms-asf"))
        << name.toStdString();
    bool listed = false;
    for (const QString& suffix : type.suffixes())
      listed = listed || scan.IsMediaFile(QByteArray("a.") + suffix.toUtf8());
    EXPECT_TRUE(listed) << name.toStdString() << " (" << type.suffixes().join(QLatin1Char(' ')).toStdString()
                        << "): the scan lists none of its files";
  }
  // The everyday ones are there.
  for (const char* name : {"audio/flac", "audio/mpeg", "audio/ogg", "audio/mp4", "audio/x-wav", "video/mp4"})
    EXPECT_TRUE(declared.contains(QString::fromUtf8(name))) << name;
}

}  // namespace
