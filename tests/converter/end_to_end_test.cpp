// The converter window over the real engine: a folder tree of media made by
// ffmpeg, scanned and converted by the start button, each target checked by
// ffprobe.
#include "converter/CAudioConvertEngine.h"
#include "converter/CConverterWindow.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"
#include "tests/support/MediaCommands.h"

#include "ConverterTestSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 1.5;  // every fixture's length
const QString kPreferredFormat = QStringLiteral("128 kBit/s, 44100 Hz, 立体声");

// Runs a program without a shell: true when it ended with 0, its standard
// output in `output` when one is given.
bool Run(const QString& program, const QStringList& arguments, QString* output = nullptr) {
  std::vector<std::string> argv{program.toStdString()};
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  std::string text;
  if (!RunProgramForOutput(argv, text)) return false;
  if (output) *output = QString::fromStdString(text);
  return true;
}

// A 440 Hz tone of kSeconds, encoded as `encoding` asks.
bool MakeMedia(const fs::path& path, const QStringList& encoding, const QStringList& videoInput = {}) {
  fs::create_directories(path.parent_path());
  QStringList arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + QString::number(kSeconds)};
  arguments << videoInput << encoding << QString::fromStdString(path.string());
  return Run("ffmpeg", arguments);
}

// The tone with a small moving picture beside it.
bool MakeMediaWithVideo(const fs::path& path, const QStringList& encoding) {
  return MakeMedia(path, encoding,
                   {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=" + QString::number(kSeconds)});
}

// "key=value" lines of ffprobe for the first audio stream and the container.
std::map<std::string, std::string> Probe(const fs::path& path) {
  QString out;
  Run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                      "stream=codec_name,sample_rate,channels:format=format_name,duration", "-of",
                                      "default=nw=1", QString::fromStdString(path.string())},
      &out);
  std::map<std::string, std::string> entries;
  for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
    const qsizetype equals = line.indexOf(u'=');
    if (equals > 0)
      entries[line.left(equals).toStdString()] = line.mid(equals + 1).trimmed().toStdString();
  }
  return entries;
}

class ConverterEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A system folder of this test's own, so that wavdest.ax is installed
    // from this program's resource.
    ASSERT_EQ(::setenv("XDG_DATA_HOME", (Root() / "data").c_str(), 1), 0);
    EnsureApplication();
    RegisterSystemFilters();
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  }
  void TearDown() override { CoUninitialize(); }

  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  template <typename T>
  T* Control(CConverterWindow& window, const char* name) const {
    return window.findChild<T*>(QString::fromUtf8(name));
  }

  QTemporaryDir m_dir;
};

TEST_F(ConverterEndToEndTest, ConvertsAFolderTreeOfMediaToMp3InRiffWave) {
  const fs::path source = Root() / "media";
  ASSERT_TRUE(MakeMedia(source / "tone.wav", {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}));
  ASSERT_TRUE(MakeMedia(source / "song.mp3", {"-c:a", "libmp3lame", "-b:a", "96k", "-ar", "32000"}));
  ASSERT_TRUE(MakeMediaWithVideo(source / "sub/clip.avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le", "-ar", "22050"}));
  ASSERT_TRUE(MakeMedia(source / "sub/deep/low.wav", {"-c:a", "pcm_u8", "-ar", "8000", "-ac", "1"}));
  ASSERT_TRUE(MakeMedia(source / "sub/deep/stream.mpg", {"-c:a", "mp2", "-f", "mpeg"}));
  // Ogg and FLAC are not among the media extensions, whatever they hold.
  ASSERT_TRUE(MakeMedia(source / "tune.ogg", {"-c:a", "libvorbis"}));
  ASSERT_TRUE(MakeMedia(source / "tune.flac", {"-c:a", "flac"}));
  // Renamed into the list, their streams are converted like any other.
  ASSERT_TRUE(MakeMedia(source / "vorbis.wmv", {"-c:a", "libvorbis", "-f", "ogg"}));
  ASSERT_TRUE(MakeMedia(source / "lossless.asf", {"-c:a", "flac", "-f", "flac"}));
  const fs::path output = Root() / "out";
  fs::create_directories(output);

  CAudioConvertEngine engine;
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  QComboBox* formats = Control<QComboBox>(window, "解码器组合框");
  ASSERT_GE(formats->currentIndex(), 0);
  EXPECT_EQ(formats->currentText(), kPreferredFormat);

  browser.answers = {QString::fromStdString(source.string()), QString::fromStdString(output.string())};
  Control<QPushButton>(window, "源文件按钮")->click();
  Control<QPushButton>(window, "输出目录按钮")->click();
  Control<QComboBox>(window, "声道组合框")->setCurrentIndex(0);  // ".mp3"
  ASSERT_EQ(window.JobList().rowCount(), 7);
  Control<QPushButton>(window, "确定按钮")->click();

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

}  // namespace
