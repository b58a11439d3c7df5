// SPDX-License-Identifier: GPL-3.0-or-later
// The source button over trees much bigger than a user usually picks: one
// folder of 20,000 files beside a chain of folders 200 levels deep. The scan
// must list every row in its order and hand the window back, ready for
// another scan.
#include "converter/CConverterWindow.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 20000;
constexpr int kEveryNonMedia = 5;  // one file in five is "notes.txt"-like
constexpr int kLevels = 200;
// Descriptors the scan may open beyond those already open: far fewer than
// the levels, so a walk that kept one listing open per level runs out.
constexpr rlim_t kSpareDescriptors = 24;

// The lowest descriptor number above every open one.
rlim_t DescriptorsInUse() {
  rlim_t highest = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd"))
    highest = std::max<rlim_t>(highest, std::stoul(entry.path().filename().string()) + 1);
  return highest;
}

std::string FileName(int i) {
  char name[32];
  std::snprintf(name, sizeof name, "f%05d.%s", i, i % kEveryNonMedia == 0 ? "txt" : "wav");
  return name;
}

TEST(LargeTreeTest, ScansTwentyThousandFilesAndTwoHundredLevels) {
  EnsureApplication();
  const CPrivateSettings settings;
  QTemporaryDir dir;
  const fs::path source = fs::path(dir.path().toStdString()) / "src";
  const fs::path many = source / "many";
  fs::create_directories(many);
  for (int i = 0; i < kFiles; ++i) {
    const int fd = ::open((many / FileName(i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  fs::path deep = source;
  std::vector<fs::path> levels;
  for (int level = 0; level < kLevels; ++level) {
    deep /= "deep";
    levels.push_back(deep);
  }
  fs::create_directories(deep);
  for (const fs::path& level : levels) MakeFile(level / "level.mp3");

  CScriptedEngine engine;
  CScriptedBrowser browser;
  CConverterWindow window(engine, browser);
  QPushButton* sourceButton = window.findChild<QPushButton*>(QStringLiteral("源文件按钮"));
  // The same tree twice: the second scan starts from an empty list again.
  for (int scan = 0; scan < 2; ++scan) {
    SCOPED_TRACE(scan);
    browser.answers.push_back(QString::fromStdString(source.string()));
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = std::min(saved.rlim_cur, DescriptorsInUse() + kSpareDescriptors);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    sourceButton->click();
    const bool ended = RunEventsUntil([&] { return !window.Scanning(); }, std::chrono::seconds(120));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    ASSERT_TRUE(ended) << "the scan did not end";

    const CJobListModel& jobs = window.JobList();
    const int media = kFiles - kFiles / kEveryNonMedia;
    ASSERT_EQ(jobs.rowCount(), kLevels + media);
    // "deep" before "many"; in the chain the deepest folder comes first.
    for (int row = 0; row < kLevels; ++row)
      ASSERT_EQ(jobs.Row(row).path.toStdString(),
                (levels[static_cast<std::size_t>(kLevels - 1 - row)] / "level.mp3").string())
          << row;
    int row = kLevels;
    for (int i = 0; i < kFiles; ++i) {
      if (i % kEveryNonMedia == 0) continue;
      ASSERT_EQ(jobs.Row(row).path.toStdString(), (many / FileName(i)).string()) << row;
      ++row;
    }
    const CJobRow& last = jobs.Row(jobs.rowCount() - 1);
    EXPECT_EQ(last.number, QString::number(jobs.rowCount() - 1));
    EXPECT_EQ(last.size, QStringLiteral("0/M"));
    EXPECT_TRUE(last.state.isEmpty());
    EXPECT_TRUE(sourceButton->isEnabled());
  }
}

}  // namespace
