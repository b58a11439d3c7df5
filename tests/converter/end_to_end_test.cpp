// SPDX-License-Identifier: GPL-3.0-or-later
// The converter window over the real engine: a music folder of mixed formats
// made by ffmpeg, scanned and converted by the start button on four workers
// into its tree, each target checked by ffprobe, then converted again with
// existing targets kept; and a source whose name is not UTF-8.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"

#include "RealEngineWindowTest.h"
#include "converter/SizeText.h"
#include "platform/win32/win32_text.h"
#include "tests/support/MediaCommands.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 1.5;  // every fixture's length
const QString kPreferredFormat = QStringLiteral("128 kBit/s, 44100 Hz, 立体声");

// "key=value" lines of ffprobe for the first audio stream and the container.
// The path goes as its bytes, whatever they are.
std::map<std::string, std::string> Probe(const fs::path& path) {
  std::string out;
  RunProgramForOutput(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "stream=codec_name,sample_rate,channels:format=format_name,duration", "-of", "default=nw=1", path.string()},
      out);
  std::map<std::string, std::string> entries;
  for (const QString& line : QString::fromStdString(out).split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0) entries[line.left(equals).toStdString()] = line.mid(equals + 1).trimmed().toStdString();
  }
  return entries;
}

using ConverterEndToEndTest = RealEngineWindowTest;

// A music folder of mixed formats: every audio file converted into the same
// tree below the output folder, with its tags; a second run after one more
// file came converts that one alone.
TEST_F(ConverterEndToEndTest, ConvertsAMusicFolderInItsTreeWithItsTagsAndThenOnlyWhatIsNew) {
  const fs::path source = Root() / "media";
  ASSERT_TRUE(MakeTone(source / "tone.wav", kSeconds, {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}));
  ASSERT_TRUE(MakeTone(source / "song.mp3", kSeconds,
                       {"-c:a", "libmp3lame", "-b:a", "96k", "-ar", "32000", "-metadata", "artist=Someone"}));
  ASSERT_TRUE(
      MakeToneWithVideo(source / "sub/clip.avi", kSeconds, {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ar", "22050"}));
  ASSERT_TRUE(MakeTone(source / "sub/deep/low.wav", kSeconds, {"-c:a", "pcm_u8", "-ar", "8000", "-ac", "1"}));
  ASSERT_TRUE(MakeTone(source / "sub/deep/stream.mpg", kSeconds, {"-c:a", "mp2", "-f", "mpeg"}));
  ASSERT_TRUE(MakeTone(source / "album/01.flac", kSeconds, {"-c:a", "flac", "-metadata", "title=第一首"}));
  ASSERT_TRUE(MakeTone(source / "album/02.ogg", kSeconds, {"-c:a", "libvorbis"}));
  ASSERT_TRUE(MakeTone(source / "album/03.opus", kSeconds, {"-c:a", "libopus"}));
  ASSERT_TRUE(MakeTone(source / "album/04.m4a", kSeconds, {"-c:a", "aac"}));
  ASSERT_TRUE(MakeToneWithVideo(source / "film/trailer.mkv", kSeconds, {"-c:v", "mjpeg", "-c:a", "libvorbis"}));
  // Renamed into the list, a stream is converted like any other.
  ASSERT_TRUE(MakeTone(source / "vorbis.wmv", kSeconds, {"-c:a", "libvorbis", "-f", "ogg"}));
  MakeFile(source / "album/cover.jpg", 100);
  MakeFile(source / "notes.txt", 100);
  const std::vector<std::string> targets = {
      "album/01.mp3",        "album/02.mp3", "album/03.mp3", "album/04.mp3", "film/trailer.mp3", "sub/deep/low.mp3",
      "sub/deep/stream.mp3", "sub/clip.mp3", "song.mp3",     "tone.mp3",     "vorbis.mp3"};
  const fs::path output = Root() / "out";
  fs::create_directories(output);

  CAudioConvertEngine engine;
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  window.SetWorkerCount(4);
  QComboBox* formats = Control<QComboBox>(window, "解码器组合框");
  ASSERT_GE(formats->currentIndex(), 0);
  EXPECT_EQ(formats->currentText(), kPreferredFormat);

  browser.answers = {QString::fromStdString(source.string()), QString::fromStdString(output.string())};
  Control<QPushButton>(window, "源文件按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Scanning(); }));
  Control<QPushButton>(window, "输出目录按钮")->click();
  Control<QComboBox>(window, "声道组合框")->setCurrentIndex(0);  // ".mp3"
  Control<QCheckBox>(window, "保留目录结构_复选框")->setChecked(true);
  Control<QComboBox>(window, "已存在文件_组合框")->setCurrentIndex(1);  // 跳过
  ASSERT_EQ(window.JobList().rowCount(), static_cast<int>(targets.size()));
  Control<QPushButton>(window, "确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(120)));

  EXPECT_EQ(Control<QLabel>(window, "提示标签")->text(), QStringLiteral("所有操作已完成!"));
  for (int row = 0; row < window.JobList().rowCount(); ++row)
    EXPECT_EQ(window.JobList().Row(row).state, QStringLiteral("OK")) << window.JobList().Row(row).path.toStdString();
  std::map<std::string, fs::file_time_type> written;
  for (const std::string& name : targets) {
    SCOPED_TRACE(name);
    const fs::path target = output / name;
    ASSERT_TRUE(fs::exists(target));
    written[name] = fs::last_write_time(target);
    std::ifstream file(target, std::ios::binary);
    char riff[12] = {};
    file.read(riff, sizeof riff);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    EXPECT_EQ(std::string(riff + 8, 4), "WAVE");
    std::map<std::string, std::string> probe = Probe(target);
    EXPECT_EQ(probe["format_name"], "wav");
    EXPECT_EQ(probe["codec_name"], "mp3");
    EXPECT_EQ(probe["sample_rate"], "44100");
    EXPECT_EQ(probe["channels"], "2");
    EXPECT_NEAR(std::atof(probe["duration"].c_str()), kSeconds, 0.15);
  }
  EXPECT_EQ(::Probe((output / "album/01.mp3").string(), "format_tags", "title"), "第一首");
  EXPECT_EQ(::Probe((output / "song.mp3").string(), "format_tags", "artist"), "Someone");

  // One more file; Enter in the source box lists the folder again.
  ASSERT_TRUE(MakeTone(source / "album/05.flac", kSeconds, {"-c:a", "flac"}));
  QMetaObject::invokeMethod(Control<QLineEdit>(window, "源文件编辑框"), "returnPressed");
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Scanning(); }));
  ASSERT_EQ(window.JobList().rowCount(), static_cast<int>(targets.size()) + 1);
  Control<QPushButton>(window, "确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(120)));
  for (int row = 0; row < window.JobList().rowCount(); ++row) {
    const CJobRow& job = window.JobList().Row(row);
    EXPECT_EQ(job.state, job.name == QStringLiteral("05.flac") ? QStringLiteral("OK") : QStringLiteral("已跳过"))
        << job.path.toStdString();
  }
  EXPECT_EQ(Control<QLabel>(window, "提示标签")->text(), QStringLiteral("所有操作已完成! 已跳过: 11"));
  for (const auto& [name, time] : written)
    EXPECT_EQ(fs::last_write_time(output / name), time) << name << " was written again";
  EXPECT_EQ(Probe(output / "album/05.mp3")["codec_name"], "mp3");
}

// Linux names are bytes: a source named in Latin-1 shows its size, converts,
// and its target carries the source's own bytes.
TEST_F(ConverterEndToEndTest, ASourceNamedInLatin1Converts) {
  const fs::path source = Root() / "media";
  const std::string name = "caf\xe9";  // "café" in Latin-1, not UTF-8
  // The graph takes its file names in UTF-16; only a layer that carries such
  // bytes across unchanged can open this one.
  if (Utf16ToUtf8(Utf8ToUtf16(name)) != name)
    GTEST_SKIP() << "the text layer does not yet carry bytes that are not UTF-8 through UTF-16";
  ASSERT_TRUE(MakeTone(source / "plain.wav", kSeconds, {"-c:a", "pcm_s16le"}));
  fs::rename(source / "plain.wav", source / (name + ".wav"));
  const fs::path output = Root() / "out";
  fs::create_directories(output);

  CAudioConvertEngine engine;
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  browser.answers = {QString::fromStdString(source.string()), QString::fromStdString(output.string())};
  Control<QPushButton>(window, "源文件按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Scanning(); }));
  Control<QPushButton>(window, "输出目录按钮")->click();
  Control<QComboBox>(window, "声道组合框")->setCurrentIndex(0);  // ".mp3"
  ASSERT_EQ(window.JobList().rowCount(), 1);
  const auto bytes = static_cast<std::int64_t>(fs::file_size(source / (name + ".wav")));
  EXPECT_EQ(window.JobList().Row(0).size, SizeText(bytes) + QStringLiteral("/M"));

  Control<QPushButton>(window, "确定按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(60)));
  EXPECT_EQ(window.JobList().Row(0).state, QStringLiteral("OK"));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(output)) written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{name + ".mp3"});
  std::map<std::string, std::string> probe = Probe(output / (name + ".mp3"));
  EXPECT_EQ(probe["codec_name"], "mp3");
  EXPECT_NEAR(std::atof(probe["duration"].c_str()), kSeconds, 0.15);
}

// The window offers every type the engine writes, each with its extension
// and its default setting, and converts an album to each, with album
// ReplayGain where the type has a place for it: one gain in every target.
TEST_F(ConverterEndToEndTest, ConvertsAnAlbumToEveryTypeWithItsReplayGain) {
  const fs::path source = Root() / "album";
  ASSERT_TRUE(MakeTone(source / "01.wav", kSeconds));
  ASSERT_TRUE(MakeTone(source / "02.flac", 2 * kSeconds, {"-c:a", "flac", "-af", "volume=0.25"}));
  CAudioConvertEngine engine;
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  browser.answers = {QString::fromStdString(source.string())};
  Control<QPushButton>(window, "源文件按钮")->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !window.Scanning(); }));
  ASSERT_EQ(window.JobList().rowCount(), 2);
  QComboBox* types = Control<QComboBox>(window, "文件类型_组合框");
  QStringList offered;
  for (int index = 0; index < types->count(); ++index) offered << types->itemText(index);
  EXPECT_EQ(offered, QStringList({"riff-mp3", "mp3", "opus", "aac", "flac", "vorbis"}));

  struct Case {
    const char* type;
    const char* extension;
    const char* setting;  // the default, as shown
    const char* codec;
    const char* albumGainTag;  // as ffprobe names it; null: none
    const char* tags;          // where ffprobe finds it: Ogg's are the stream's
  };
  const Case cases[] = {
      {"riff-mp3", ".mp3", "128 kBit/s, 44100 Hz, 立体声", "mp3", nullptr, nullptr},
      {"mp3", ".mp3", "V2", "mp3", "replaygain_album_gain", "format_tags"},
      {"opus", ".opus", "128 kbit/s", "opus", "R128_ALBUM_GAIN", "stream_tags"},
      {"aac", ".m4a", "192 kbit/s", "aac", "replaygain_album_gain", "format_tags"},
      {"flac", ".flac", "压缩级别 5", "flac", "REPLAYGAIN_ALBUM_GAIN", "format_tags"},
      {"vorbis", ".ogg", "q5", "vorbis", "REPLAYGAIN_ALBUM_GAIN", "stream_tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const fs::path output = Root() / "out" / c.type;
    fs::create_directories(output);
    types->setCurrentIndex(types->findText(QString::fromUtf8(c.type)));
    EXPECT_EQ(Control<QComboBox>(window, "声道组合框")->currentText(), QString::fromUtf8(c.extension));
    EXPECT_EQ(Control<QComboBox>(window, "解码器组合框")->currentText(), QString::fromUtf8(c.setting));
    Control<QCheckBox>(window, "回放增益_复选框")->setChecked(true);
    Control<QComboBox>(window, "回放增益_组合框")->setCurrentIndex(1);  // per album
    Control<QLineEdit>(window, "输出目录编辑框")->setText(QString::fromStdString(output.string()));
    Control<QPushButton>(window, "确定按钮")->click();
    ASSERT_TRUE(RunEventsUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(120)));
    std::set<std::string> albumGains;
    for (const char* name : {"01", "02"}) {
      const std::string target = (output / (std::string(name) + c.extension)).string();
      EXPECT_EQ(::Probe(target, "stream", "codec_name"), c.codec) << target;
      if (c.albumGainTag) albumGains.insert(::Probe(target, c.tags, c.albumGainTag));
    }
    EXPECT_EQ(window.JobList().Row(0).state, QStringLiteral("OK"));
    EXPECT_EQ(window.JobList().Row(1).state, QStringLiteral("OK"));
    if (c.albumGainTag) {
      ASSERT_EQ(albumGains.size(), 1u) << "one album, one gain";
      EXPECT_FALSE(albumGains.begin()->empty()) << "no album gain";
    }
  }
}

}  // namespace
