// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealEngineWindowTest.h"

#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"
#include "tests/support/MediaCommands.h"

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Both tone makers go through here and differ only in `extraInputs`; the result is false when
// ffmpeg cannot run or ends with an error.
bool MakeToneFrom(const fs::path& path, double seconds, const QStringList& extraInputs, const QStringList& encoding) {
  fs::create_directories(path.parent_path());
  // "-y" lets ffmpeg replace a file already at `path` instead of asking first.
  QStringList arguments = {"-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=440:sample_rate=44100:duration=" + QString::number(seconds)};
  // The order matters: ffmpeg applies options to the next file named, so inputs come first, then
  // the encoding, then the target.
  arguments << extraInputs << encoding << QString::fromStdString(path.string());
  return RunTool("ffmpeg", arguments);
}

}  // namespace

void RealEngineWindowTest::SetUp() {
  m_dataHome.Set("XDG_DATA_HOME", (Root() / "data").string());
  EnsureApplication();
  RegisterSystemFilters();
  // S_FALSE passes too, and each successful call needs the CoUninitialize that TearDown makes.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
}

void RealEngineWindowTest::TearDown() {
  CoUninitialize();
  RemoveContents(Root());
}

bool RunTool(const QString& program, const QStringList& arguments, QString* output) {
  std::vector<std::string> argv{program.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  std::string text;
  // On failure `output` keeps what it held.
  if (!RunProgramForOutput(argv, text)) return false;
  if (output) *output = QString::fromStdString(text);
  return true;
}

bool MakeTone(const fs::path& path, double seconds, const QStringList& encoding) {
  return MakeToneFrom(path, seconds, {}, encoding);
}

bool MakeToneWithVideo(const fs::path& path, double seconds, const QStringList& encoding) {
  // With no "-map", ffmpeg takes one audio and one video stream, here from inputs 0 and 1, both
  // `seconds` long.
  return MakeToneFrom(
      path, seconds, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=" + QString::number(seconds)}, encoding);
}
