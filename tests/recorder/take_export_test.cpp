// SPDX-License-Identifier: GPL-3.0-or-later
// ExportTake on its own: what a compressed save may touch beside the take.
// It replaces the target it was given (or, through a link, the file the
// link names) and nothing else, even a file of a name that a save once used
// for its own; and a save that is cancelled, at any point, or that fails
// leaves every file as it was and no new one.
#include "recorder/SaveTypes.h"
#include "recorder/TakeExport.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TemporaryFolder.h"
#include "wave/CWaveFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 3;

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void Put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class TakeExportTest : public ::testing::Test {
 protected:
  // A take of a tone with noise, which no codec squeezes to nothing.
  void SetUp() override {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, kRate, kRate * 4, 4, 16, 0};
    ASSERT_EQ(take.Create(takes.Path("take.wav"), format), 0);
    std::mt19937 noise(7);
    std::uniform_int_distribution<int> spread(-2000, 2000);
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(kSeconds * kRate) * 2);
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * static_cast<double>(i / 2) / kRate) +
                                         spread(noise));
    ASSERT_EQ(take.Append(pcm.data(), pcm.size() * 2), 0);
    ASSERT_EQ(take.Sync(), 0);
  }

  TakeExportResult Save(
      const std::string& target, const char* type = "flac",
      const TakeExportProgress& progress = [](double) { return true; }) {
    return ExportTake(take, target, *SaveTypeIndex(QString::fromLatin1(type)), QDateTime::currentDateTime(), progress);
  }

  static double Seconds(const std::filesystem::path& path) {
    return std::atof(Probe(path.string(), "format", "duration").c_str());
  }

  TemporaryFolder takes;
  TemporaryFolder folder;
  CWaveFileWriter take;
};

// The name the save once wrote its file under before it took the target's
// place is a user's file like any other: it stays, and the save leaves
// nothing of its own beside the target.
TEST_F(TakeExportTest, AFileNamedLikeTheOldHiddenNameSurvivesASave) {
  Put(folder / ".take.flac.saving", "the user's own file");
  Put(folder / "take.flac", "the take saved before");
  for (const char* type : {"flac", "opus"}) {
    SCOPED_TRACE(type);
    const TakeExportResult result = Save(folder.Path("take.flac"), type);
    ASSERT_EQ(result.kind, TakeExportResult::Kind::saved);
    EXPECT_NEAR(Seconds(folder / "take.flac"), kSeconds, 0.05);
    EXPECT_EQ(Contents(folder / ".take.flac.saving"), "the user's own file");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{".take.flac.saving", "take.flac"}));
  }
}

// Through a link the file it names is replaced, and the link stays, as a
// take saved as WAV does it.
TEST_F(TakeExportTest, ASaveThroughALinkReplacesTheFileItNames) {
  std::filesystem::create_directory(folder / "music");
  Put(folder / "music/take.flac", "the take saved before");
  std::filesystem::create_symlink("music/take.flac", folder / "take.flac");
  ASSERT_EQ(Save(folder.Path("take.flac")).kind, TakeExportResult::Kind::saved);
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "take.flac"));
  EXPECT_NEAR(Seconds(folder / "music/take.flac"), kSeconds, 0.001);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"music", "take.flac"}));
}

// Cancelled before it starts, while it encodes, or while the file is read
// back: the target is as it was and no file is left behind.
TEST_F(TakeExportTest, ACancelledSaveLeavesEveryFileAsItWas) {
  struct Case {
    const char* when;
    double cancelAt;  // the first report at or past this stops it
  };
  const Case cases[] = {{"at once", 0}, {"while it encodes", 0.3}, {"while it is read back", 0.975}};
  Put(folder / "take.opus", "the take saved before");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    std::optional<double> stoppedAt;
    const TakeExportResult result = Save(folder.Path("take.opus"), "opus", [&](double done) {
      if (done < c.cancelAt) return true;
      stoppedAt = done;
      return false;
    });
    EXPECT_EQ(result.kind, TakeExportResult::Kind::cancelled);
    ASSERT_TRUE(stoppedAt);
    EXPECT_LT(*stoppedAt, 1.0);
    EXPECT_EQ(Contents(folder / "take.opus"), "the take saved before");
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"take.opus"});
  }
}

// A disk that fills up while the file is written says so, and leaves the
// target as it was and no new file.
TEST_F(TakeExportTest, AFullDiskFailsTheSaveAndLeavesTheTarget) {
  SmallTmpfs small(64 * 1024);
  if (!small.Mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  Put(small.Root() / "take.flac", "the take saved before");
  const TakeExportResult result = Save(small.Path("take.flac"));
  EXPECT_EQ(result.kind, TakeExportResult::Kind::failed);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->GetCause(), CFileError::diskFull);
  EXPECT_EQ(Contents(small.Root() / "take.flac"), "the take saved before");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(small.Root()))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"take.flac"});
}

}  // namespace
