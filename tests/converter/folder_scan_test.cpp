// SPDX-License-Identifier: GPL-3.0-or-later
// The source scan on real folder trees: which files become rows, in which
// order, and what it does with links, hidden, unreadable and deep folders.
#include "converter/CFolderScan.h"
#include "converter/CMediaFileTest.h"

#include "ConverterTestSupport.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class CRecordingSink final : public CFolderScanSink {
 public:
  std::vector<std::string> rows;  // folder + name, as the job list shows them
  int keepCalls = 0;
  int stopAfter = -1;  // KeepScanning answers false from this call on

  bool KeepScanning() override { return stopAfter < 0 || keepCalls++ < stopAfter; }
  void AddJobRow(const QByteArray& root, const QByteArray& folder, const QByteArray& name) override {
    EXPECT_TRUE(folder.endsWith('/')) << folder.toStdString();
    EXPECT_TRUE(folder.startsWith(root)) << folder.toStdString();
    rows.push_back((folder + name).toStdString());
    roots.push_back(root.toStdString());
    if (onEach) onEach(rows.back());
  }
  void ScanProblem(const CScanProblem& problem) override {
    const bool unreadable = problem.kind == CScanProblem::Kind::kUnreadableFolder;
    problems.push_back((unreadable ? "unreadable " : "too long ") + problem.path.toStdString() + " " +
                       std::to_string(problem.error));
    if (onEach) onEach(problems.back());
  }
  std::vector<std::string> roots;                  // each row's
  std::vector<std::string> problems;               // "unreadable <path> <errno>", "too long <path> 0"
  std::function<void(const std::string&)> onEach;  // each row and problem as it comes
};

class FolderScanTest : public ::testing::Test {
 protected:
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  std::string Rooted(const std::string& relative) const { return (Root() / relative).string(); }

  std::vector<std::string> Scan(const fs::path& folder, std::vector<std::string>* problems = nullptr,
                                std::span<const CFileIdentity> leaveOut = {}) {
    CRecordingSink sink;
    QByteArray path = QByteArray::fromStdString(folder.string());
    ScanFolder(path, m_media, sink, leaveOut);
    if (problems) *problems = sink.problems;
    return sink.rows;
  }

  QTemporaryDir m_dir;
  // The old test alone, unless a test gives the engine's extensions.
  CMediaFileTest m_media;
};

TEST_F(FolderScanTest, KeepsMediaFilesAndLeavesOutHiddenFolders) {
  for (const char* name : {"song.MP3", "clip.mpeg", "tune.mid", "notes.txt", ".hidden/a.wav", "wav", "mp3",
                           "movie.xmpeg", "sound.m4a", ".dot.wav"})
    MakeFile(Root() / name);
  const std::vector<std::string> expected = {Rooted(".dot.wav"), Rooted("clip.mpeg"), Rooted("movie.xmpeg"),
                                             Rooted("mp3"),      Rooted("song.MP3"),  Rooted("tune.mid"),
                                             Rooted("wav")};
  EXPECT_EQ(Scan(Root()), expected);
}

TEST_F(FolderScanTest, SubfolderRowsComeBeforeTheFolderOwnFilesInNameOrder) {
  for (const char* name : {"x.mp3", "B/y.mp3", "B/Deep/z.mp3", "a/w.wav", "C.wav", "b.wav"}) MakeFile(Root() / name);
  const std::vector<std::string> expected = {Rooted("a/w.wav"), Rooted("B/Deep/z.mp3"), Rooted("B/y.mp3"),
                                             Rooted("b.wav"),   Rooted("C.wav"),        Rooted("x.mp3")};
  EXPECT_EQ(Scan(Root()), expected);
}

TEST_F(FolderScanTest, AddsTheTrailingSlashOnceAndChangesTheCallersText) {
  MakeFile(Root() / "x.wav");
  CRecordingSink sink;
  QByteArray withSlash = QByteArray::fromStdString(Root().string()) + '/';
  ScanFolder(withSlash, m_media, sink);
  EXPECT_EQ(withSlash, QByteArray::fromStdString(Root().string()) + '/');
  QByteArray without = QByteArray::fromStdString(Root().string());
  ScanFolder(without, m_media, sink);
  // The scan appended the missing slash to the caller's own variable. Code that goes on using the
  // path after a scan has to expect this.
  EXPECT_EQ(without, withSlash);
  // One sink took both scans, hence the same row twice.
  EXPECT_EQ(sink.rows, (std::vector<std::string>{Rooted("x.wav"), Rooted("x.wav")}));
}

TEST_F(FolderScanTest, FollowsLinksToFilesButNeverToFolders) {
  MakeFile(Root() / "A/x.wav");
  MakeFile(Root() / "elsewhere/real.mp3");
  fs::create_directory_symlink(Root() / "A", Root() / "A/loop");  // a loop
  fs::create_directory_symlink(Root() / "elsewhere", Root() / "A/linked");
  fs::create_symlink(Root() / "elsewhere/real.mp3", Root() / "A/link.mp3");
  fs::create_symlink(Root() / "missing.wav", Root() / "A/broken.wav");
  EXPECT_EQ(Scan(Root() / "A"), (std::vector<std::string>{Rooted("A/link.mp3"), Rooted("A/x.wav")}));
}

TEST_F(FolderScanTest, LeavesOutFifos) {
  MakeFile(Root() / "a.wav");
  // The pipe's name passes the media test, so only its file type can keep it out. Opening a FIFO
  // for reading normally blocks until a writer comes.
  ASSERT_EQ(::mkfifo((Root() / "pipe.wav").c_str(), 0600), 0);
  EXPECT_EQ(Scan(Root()), std::vector<std::string>{Rooted("a.wav")});
}

TEST_F(FolderScanTest, AMissingFolderAddsNothing) { EXPECT_TRUE(Scan(Root() / "gone").empty()); }

// Permissions do not bind root, so the scan runs as "nobody" then. The
// folder it cannot list is told, with why, and the walk goes on.
TEST_F(FolderScanTest, TellsOfAFolderItCannotListAndGoesOn) {
  MakeFile(Root() / "a/1.wav");
  MakeFile(Root() / "locked/2.wav");
  MakeFile(Root() / "z/3.wav");
  ::chmod(m_dir.path().toLocal8Bit().constData(), 0755);
  ::chmod((Root() / "locked").c_str(), 0);
  const std::string expected = Rooted("a/1.wav") + "\n" + "unreadable " + Rooted("locked") + " " +
                               std::to_string(EACCES) + "\n" + Rooted("z/3.wav") + "\n";
  // Rows and problems, one a line, in the order the walk met them.
  const auto scanned = [&] {
    CRecordingSink sink;
    std::vector<std::string> order;
    sink.onEach = [&](const std::string& line) { order.push_back(line); };
    QByteArray path = QByteArray::fromStdString(Root().string());
    ScanFolder(path, m_media, sink);
    std::string lines;
    for (const std::string& line : order) lines += line + "\n";
    return lines;
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(scanned(), expected);
    return;
  }
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
    const std::string lines = scanned();
    const bool written = ::write(channel[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ::_exit(written ? 0 : 3);
  }
  ::close(channel[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    output.append(buffer, static_cast<std::size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::chmod((Root() / "locked").c_str(), 0755);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(output, expected);
}

// A tree deeper than the system's paths reach (here about 9,300 bytes):
// what fits is listed, and the first folder and each media file whose path
// does not fit are told, never left out in silence.
TEST_F(FolderScanTest, TellsOfEveryPathTooLongAndListsWhatFits) {
  // The folder at depth `edge` has a path of 4,092 bytes, so it is listed
  // but its x.wav (4,098) is too long, and so is its subfolder.
  const std::size_t room = 4092 - Root().string().size();
  const std::size_t edge = (room - 2) / 201;
  std::vector<std::string> names = {std::string(room - 201 * edge - 1, 'f')};
  while (names.size() < 46) names.push_back(std::string(199, static_cast<char>('a' + names.size() % 26)) + "d");
  CDeepTree tree(Root(), names, {0, edge - 1, edge, names.size() - 1});
  MakeFile(Root() / "top.wav");
  ASSERT_EQ(tree.PathTo(edge).size(), 4092u);
  ASSERT_GT(tree.PathTo(names.size() - 1).size(), 9000u);
  std::vector<std::string> problems;
  const std::vector<std::string> rows = Scan(Root(), &problems);
  EXPECT_EQ(rows,
            (std::vector<std::string>{tree.PathTo(edge - 1) + "/x.wav", tree.PathTo(0) + "/x.wav", Rooted("top.wav")}));
  EXPECT_EQ(problems, (std::vector<std::string>{"too long " + tree.PathTo(edge + 1) + " 0",
                                                "too long " + tree.PathTo(edge) + "/x.wav 0"}));
}

// The batch's output folder is never entered below the folder scanned, by
// whatever name it is reached; the folder scanned is listed though it be
// that folder itself.
TEST_F(FolderScanTest, NeverEntersAFolderItIsToldToLeaveOut) {
  for (const char* name : {"a.wav", "out/old.mp3", "out/deep/older.mp3", "sub/b.wav"}) MakeFile(Root() / name);
  const CFileIdentity out = CFileIdentity::Of(QByteArray::fromStdString(Rooted("out")));
  ASSERT_TRUE(out.Known());
  const CFileIdentity leaveOut[] = {out};
  EXPECT_EQ(Scan(Root(), nullptr, leaveOut), (std::vector<std::string>{Rooted("sub/b.wav"), Rooted("a.wav")}));
  EXPECT_EQ(Scan(Root() / "out", nullptr, leaveOut),
            (std::vector<std::string>{Rooted("out/deep/older.mp3"), Rooted("out/old.mp3")}));
}

TEST_F(FolderScanTest, WalksATreeDeeperThanACallStackWouldLike) {
  // 1500 levels of one-letter folders stay within PATH_MAX.
  fs::path deep = Root();
  // Each level adds the two characters "/d", so the chain is 3000 characters long below the root.
  for (int level = 0; level < 1500; ++level) {
    deep /= "d";
    fs::create_directory(deep);
  }
  MakeFile(deep / "bottom.wav");
  MakeFile(Root() / "top.wav");
  const std::vector<std::string> rows = Scan(Root());
  ASSERT_EQ(rows.size(), 2u);
  // The deepest file comes first, since a folder's subfolders go before its own files at each
  // level.
  EXPECT_EQ(rows[0], (deep / "bottom.wav").string());
  EXPECT_EQ(rows[1], Rooted("top.wav"));
}

TEST_F(FolderScanTest, StopsWhenTheSinkSaysSo) {
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) MakeFile(Root() / name);
  CRecordingSink sink;
  sink.stopAfter = 2;  // the folder's call and the first file's
  QByteArray path = QByteArray::fromStdString(Root().string());
  ScanFolder(path, m_media, sink);
  EXPECT_EQ(sink.rows, std::vector<std::string>{Rooted("a.wav")});
}

TEST_F(FolderScanTest, AChosenFileIsOneRowWhenItIsMedia) {
  MakeFile(Root() / "song.mp3");
  MakeFile(Root() / "notes.txt");
  struct Case {
    std::string chosen;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {Rooted("song.mp3"), {Rooted("song.mp3")}},
      {Rooted("notes.txt"), {}},
      {Rooted("missing.mp3"), {}},
  };
  for (const Case& c : cases) {
    CRecordingSink sink;
    QByteArray path = QByteArray::fromStdString(c.chosen);
    // ScanSource puts a single file to the same media test as a folder's files; a wrong type or a
    // missing file gives no row.
    ScanSource(path, m_media, sink);
    EXPECT_EQ(sink.rows, c.rows) << c.chosen;
    if (!c.rows.empty()) {
      EXPECT_EQ(sink.roots, std::vector<std::string>{Root().string() + "/"}) << "a chosen file's root is its folder";
    }
  }
  // Given a folder, the same call scans it.
  CRecordingSink folderSink;
  QByteArray folder = QByteArray::fromStdString(Root().string());
  ScanSource(folder, m_media, folderSink);
  EXPECT_EQ(folderSink.rows, std::vector<std::string>{Rooted("song.mp3")});
}

// With the engine's extensions the formats of a real music folder come in,
// each row under the root the scan started from.
TEST_F(FolderScanTest, ListsTheEnginesFormatsUnderTheScannedRoot) {
  for (const char* name :
       {"album/01.flac", "album/02.OPUS", "album/cover.jpg", "live/set.m4a", "notes.txt", "flac", "b.mp3"})
    MakeFile(Root() / name);
  m_media = CMediaFileTest({"flac", "opus", "m4a"});
  CRecordingSink sink;
  QByteArray path = QByteArray::fromStdString(Root().string());
  ScanFolder(path, m_media, sink);
  EXPECT_EQ(sink.rows, (std::vector<std::string>{Rooted("album/01.flac"), Rooted("album/02.OPUS"),
                                                 Rooted("live/set.m4a"), Rooted("b.mp3")}));
  EXPECT_EQ(sink.roots, std::vector<std::string>(4, Root().string() + "/"));
}

}  // namespace
