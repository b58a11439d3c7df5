// SPDX-License-Identifier: GPL-3.0-or-later
// One batch split into shards: the hash is FNV-1a as published, "K/N" is
// read strictly, N shards over a tree cover every file exactly once
// whatever N and wherever the tree lies, and a session converting one shard
// names each target as the whole batch would.
#include "converter/CBatchSession.h"
#include "converter/CBatchShard.h"

#include "ConverterTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Published test vectors of 64-bit FNV-1a: a change of hash would move
// files between shards from one version to the next.
TEST(BatchShard, HashesWithFnv1aOfTheBytes) {
  struct Case {
    QByteArray bytes;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"", 0xcbf29ce484222325},
      {"a", 0xaf63dc4c8601ec8c},
      {"foobar", 0x85944171f73967e8},
  };
  for (const Case& c : cases) EXPECT_EQ(Fnv1a64(c.bytes), c.hash) << c.bytes.toStdString();
}

TEST(BatchShard, ReadsKOfN) {
  struct Case {
    const char* text;
    bool valid;
    int index;
    int count;
  };
  const Case cases[] = {
      {"0/1", true, 0, 1},   {"2/3", true, 2, 3},   {"0/3", true, 0, 3},   {"15/16", true, 15, 16},
      {"3/3", false, 0, 1},  {"1/0", false, 0, 1},  {"-1/3", false, 0, 1}, {"a/3", false, 0, 1},
      {"1/", false, 0, 1},   {"/3", false, 0, 1},   {"1", false, 0, 1},    {"1/2/3", false, 0, 1},
      {" 1/3", false, 0, 1}, {"1/3 ", false, 0, 1}, {"+1/3", false, 0, 1}, {"9999999/99999999", false, 0, 1},
  };
  for (const Case& c : cases) {
    CBatchShard shard;
    EXPECT_EQ(ParseBatchShard(c.text, shard), c.valid) << c.text;
    EXPECT_EQ(shard.index, c.index) << c.text;
    EXPECT_EQ(shard.count, c.count) << c.text;
  }
}

// The sources of a tree of `files` files in a few folders, some with names
// that are not UTF-8, scanned from `root`.
std::vector<CBatchSource> Tree(const QByteArray& root, int files) {
  std::vector<CBatchSource> sources;
  for (int file = 0; file < files; ++file) {
    CBatchSource source;
    source.root = root;
    source.path = root + "album " + QByteArray::number(file % 7) + "/track " + QByteArray::number(file) +
                  (file % 5 == 0 ? "\xff.flac" : ".flac");
    sources.push_back(source);
  }
  return sources;
}

// By file, or by folder (every file of an album in one shard).
TEST(BatchShard, NShardsCoverEveryFileExactlyOnceWhereverTheTreeLies) {
  const std::vector<CBatchSource> here = Tree("/srv/music/", 400);
  const std::vector<CBatchSource> there = Tree("/mnt/nas/library/", 400);
  for (const CBatchShard::Unit unit : {CBatchShard::Unit::kFile, CBatchShard::Unit::kFolder}) {
    for (const int count : {1, 2, 3, 5, 8, 16}) {
      SCOPED_TRACE(std::to_string(count) + (unit == CBatchShard::Unit::kFile ? " shards by file" : " by folder"));
      std::vector<int> held(here.size(), 0);
      std::vector<int> sizes(static_cast<std::size_t>(count), 0);
      std::map<QByteArray, std::set<int>> folderShards;
      for (int index = 0; index < count; ++index) {
        const CBatchShard shard{index, count};
        for (std::size_t file = 0; file < here.size(); ++file) {
          const bool holds = shard.Holds(here[file], unit);
          EXPECT_EQ(holds, shard.Holds(there[file], unit)) << "another mount point moves " << file;
          if (!holds) continue;
          ++held[file];
          ++sizes[static_cast<std::size_t>(index)];
          folderShards[here[file].path.first(here[file].path.lastIndexOf('/'))].insert(index);
        }
      }
      for (std::size_t file = 0; file < held.size(); ++file)
        EXPECT_EQ(held[file], 1) << here[file].path.toStdString() << " in " << held[file] << " shards";
      if (unit == CBatchShard::Unit::kFolder) {
        for (const auto& [folder, shards] : folderShards) EXPECT_EQ(shards.size(), 1u) << folder.toStdString();
      } else {
        // Not all in one: each shard has work when there are many more files.
        for (const int size : sizes) EXPECT_GT(size, 0);
      }
    }
  }
}

// Records the jobs of each batch.
class CJobsTracker final : public CBatchTracker {
 public:
  std::vector<CBatchJob> jobs;
  void BatchStarted(const std::vector<CBatchJob>& started) override { jobs = started; }
};

class ShardedSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApplication();
    // Two files share a name in different folders, so the whole batch
    // names one of them " (2)".
    for (const char* file : {"a/song.wav", "b/song.wav", "c.flac", "d/e/f.ogg", "g.wav", "h.wav", "i.wav"})
      MakeFile(Root() / "music" / file);
    fs::create_directories(Root() / "out");
  }
  fs::path Root() const { return fs::path(m_dir.path().toStdString()); }
  // The jobs of one run over the tree: the whole batch, or one shard.
  std::vector<CBatchJob> RunShard(const CBatchShard& shard, CReplayGain replayGain = CReplayGain::kOff) {
    CBatchSession session(m_engine);
    CJobsTracker tracker;
    session.AddTracker(tracker);
    EXPECT_TRUE(session.Scan({QByteArray::fromStdString((Root() / "music").string())}));
    EXPECT_TRUE(RunEventsUntil([&] { return !session.Scanning(); })) << "the scan did not end";
    CBatchRequest request;
    request.targets.outputFolder = QByteArray::fromStdString((Root() / "out").string());
    request.targets.extension = ".flac";
    request.type = "flac";
    request.replayGain = replayGain;
    request.shard = shard;
    EXPECT_TRUE(session.Run(request));
    EXPECT_TRUE(RunEventsUntil([&] { return !session.Running(); })) << "the batch did not end";
    return tracker.jobs;
  }

  QTemporaryDir m_dir;
  CScriptedEngine m_engine;
};

TEST_F(ShardedSessionTest, EachShardConvertsItsFilesUnderTheWholeBatchsNames) {
  std::map<std::string, std::string> whole;  // source to target
  std::vector<std::string> order;
  for (const CBatchJob& job : RunShard({})) {
    whole[job.source] = job.target;
    order.push_back(job.source);
  }
  ASSERT_EQ(whole.size(), 7u);
  for (const int count : {2, 3, 7}) {
    std::map<std::string, int> converted;
    for (int index = 0; index < count; ++index) {
      const std::size_t before = m_engine.Converts().size();
      std::vector<std::string> shardOrder;
      for (const CBatchJob& job : RunShard({index, count})) {
        EXPECT_EQ(job.target, whole.at(job.source)) << "shard " << index << " of " << count;
        shardOrder.push_back(job.source);
      }
      // In the whole batch's order.
      std::vector<std::string> expected;
      for (const std::string& source : order)
        if (std::find(shardOrder.begin(), shardOrder.end(), source) != shardOrder.end()) expected.push_back(source);
      EXPECT_EQ(shardOrder, expected);
      const std::vector<CScriptedEngine::ConvertCall> calls = m_engine.Converts();
      for (std::size_t call = before; call < calls.size(); ++call) ++converted[calls[call].source];
    }
    EXPECT_EQ(converted.size(), whole.size()) << count << " shards";
    for (const auto& [source, times] : converted) EXPECT_EQ(times, 1) << source << " with " << count << " shards";
  }
}

// An album's ReplayGain is that of all its files: with album gain each
// shard takes whole albums, and writes each album's gain over all of it.
TEST_F(ShardedSessionTest, WithAlbumGainEachShardTakesWholeAlbums) {
  for (const char* file : {"j/1.wav", "j/2.wav", "j/3.wav", "k/1.wav", "k/2.wav", "l/m/1.wav", "l/m/2.wav"})
    MakeFile(Root() / "music" / file);
  std::set<std::vector<std::string>> whole;
  RunShard({}, CReplayGain::kAlbum);
  for (const CScriptedEngine::AlbumCall& album : m_engine.AlbumGains()) whole.insert(album.targets);
  ASSERT_GE(whole.size(), 5u);
  for (const int count : {2, 3}) {
    std::multiset<std::vector<std::string>> written;
    for (int index = 0; index < count; ++index) {
      const std::size_t before = m_engine.AlbumGains().size();
      RunShard({index, count}, CReplayGain::kAlbum);
      const std::vector<CScriptedEngine::AlbumCall> albums = m_engine.AlbumGains();
      for (std::size_t album = before; album < albums.size(); ++album) written.insert(albums[album].targets);
    }
    EXPECT_EQ(std::set<std::vector<std::string>>(written.begin(), written.end()), whole) << count << " shards";
    EXPECT_EQ(written.size(), whole.size()) << "each album once, with " << count << " shards";
  }
}

}  // namespace
