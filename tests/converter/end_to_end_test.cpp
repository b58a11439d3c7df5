// The converter window over the real engine: a folder tree of media made by
// ffmpeg, scanned and converted by the start button on four workers, each
// target checked by ffprobe; and a source whose name is not UTF-8.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"

#include "RealEngineWindowTest.h"
#include "converter/SizeText.h"
#include "platform/win32/win32_text.h"
#include "tests/support/MediaCommands.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 1.5;  // every fixture's length
const QString kPreferredFormat = QStringLiteral("128 kBit/s, 44100 Hz, 立体声");

// "key=value" lines of ffprobe for the first audio stream and the container.
// The path goes as its bytes, whatever they are.
std::map<std::string, std::string> Probe(const fs::path& path) {
  std::string out;
  RunProgramForOutput({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                       "stream=codec_name,sample_rate,channels:format=format_name,duration", "-of", "default=nw=1",
                       path.string()},
                      out);
  std::map<std::string, std::string> entries;
  for (const QString& line : QString::fromStdString(out).split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0)
      entries[line.left(equals).toStdString()] = line.mid(equals + 1).trimmed().toStdString();
  }
  return entries;
}

using ConverterEndToEndTest = RealEngineWindowTest;

TEST_F(ConverterEndToEndTest, ConvertsAFolderTreeOfMediaToMp3InRiffWave) {
  const fs::path source = Root() / "media";
  ASSERT_TRUE(MakeTone(source / "tone.wav", kSeconds, {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}));
  ASSERT_TRUE(MakeTone(source / "song.mp3", kSeconds, {"-c:a", "libmp3lame", "-b:a", "96k", "-ar", "32000"}));
  ASSERT_TRUE(MakeToneWithVideo(source / "sub/clip.avi", kSeconds, {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ar", "22050"}));
  ASSERT_TRUE(MakeTone(source / "sub/deep/low.wav", kSeconds, {"-c:a", "pcm_u8", "-ar", "8000", "-ac", "1"}));
  ASSERT_TRUE(MakeTone(source / "sub/deep/stream.mpg", kSeconds, {"-c:a", "mp2", "-f", "mpeg"}));
  // Ogg and FLAC are not among the media extensions, whatever they hold.
  ASSERT_TRUE(MakeTone(source / "tune.ogg", kSeconds, {"-c:a", "libvorbis"}));
  ASSERT_TRUE(MakeTone(source / "tune.flac", kSeconds, {"-c:a", "flac"}));
  // Renamed into the list, their streams are converted like any other.
  ASSERT_TRUE(MakeTone(source / "vorbis.wmv", kSeconds, {"-c:a", "libvorbis", "-f", "ogg"}));
  ASSERT_TRUE(MakeTone(source / "lossless.asf", kSeconds, {"-c:a", "flac", "-f", "flac"}));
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
  Control<QPushButton>(window, "输出目录按钮")->click();
  Control<QComboBox>(window, "声道组合框")->setCurrentIndex(0);  // ".mp3"
  ASSERT_EQ(window.JobList().rowCount(), 7);
  Control<QPushButton>(window, "确定按钮")->click();
  ASSERT_TRUE(WaitUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(120)));

  EXPECT_EQ(Control<QLabel>(window, "提示标签")->text(), QStringLiteral("所有操作已完成!"));
  for (int row = 0; row < window.JobList().rowCount(); ++row) {
    const CJobRow& job = window.JobList().Row(row);
    SCOPED_TRACE(job.path.toStdString());
    EXPECT_EQ(job.state, QStringLiteral("OK"));
    const std::string base = fs::path(job.name.toStdString()).stem().string();
    const fs::path target = output / (base + ".mp3");
    ASSERT_TRUE(fs::exists(target));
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
  Control<QPushButton>(window, "输出目录按钮")->click();
  Control<QComboBox>(window, "声道组合框")->setCurrentIndex(0);  // ".mp3"
  ASSERT_EQ(window.JobList().rowCount(), 1);
  const auto bytes = static_cast<std::int64_t>(fs::file_size(source / (name + ".wav")));
  EXPECT_EQ(window.JobList().Row(0).size, SizeText(bytes) + QStringLiteral("/M"));

  Control<QPushButton>(window, "确定按钮")->click();
  ASSERT_TRUE(WaitUntil([&] { return !window.BatchRunning(); }, std::chrono::seconds(60)));
  EXPECT_EQ(window.JobList().Row(0).state, QStringLiteral("OK"));
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(output)) written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{name + ".mp3"});
  std::map<std::string, std::string> probe = Probe(output / (name + ".mp3"));
  EXPECT_EQ(probe["codec_name"], "mp3");
  EXPECT_NEAR(std::atof(probe["duration"].c_str()), kSeconds, 0.15);
}

}  // namespace
