// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the converter window tests over the real engine: a private
// folder with the system folder in it (so that wavdest.ax is installed from
// the test program's own resource) and the window's settings, the Qt
// application, the system filters and COM on the test's thread; and the
// ffmpeg commands that make their media.
#pragma once

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <filesystem>

class RealEngineWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Root() const { return std::filesystem::path(m_dir.path().toStdString()); }

  // The control of `window` with the form name `name`.
  template <typename T>
  static T* Control(const QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromUtf8(name));
  }

  QTemporaryDir m_dir;

 private:
  ScopedEnvironment m_dataHome;  // XDG_DATA_HOME, back as it was after the test
  CPrivateSettings m_settings;
};

// Runs a program without a shell: true when it ended with 0, its standard
// output in `output` when one is given.
bool RunTool(const QString& program, const QStringList& arguments, QString* output = nullptr);

// A 440 Hz tone of `seconds` at 44100 Hz in `path` (its folders are made),
// encoded as `encoding` says.
bool MakeTone(const std::filesystem::path& path, double seconds, const QStringList& encoding = {"-c:a", "pcm_s16le"});
// The same tone beside a small moving picture.
bool MakeToneWithVideo(const std::filesystem::path& path, double seconds, const QStringList& encoding);
