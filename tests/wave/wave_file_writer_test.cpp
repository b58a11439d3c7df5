// SPDX-License-Identifier: GPL-3.0-or-later
// The WAV file a recording grows: its two layouts and the readers no one
// here wrote, its lock, its recovery after a crash, and its save by rename
// or copy with nothing lost on failure.
#include "WaveTestFiles.h"

#include "platform/posix/UniqueFd.h"
#include "tests/support/MediaCommands.h"
#include "tests/support/SmallTmpfs.h"
#include "wave/CFileError.h"
#include "wave/CWaveFileWriter.h"
#include "wave/WaveHeader.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Drives a recording through create, append, sync and save, then compares the bytes on disk with a
// file built separately. Appending grows the file at once, but the header counts the new data only
// after a sync, and past a size limit the layout changes to RF64. A first save may move the
// recording while later ones copy it, so the tests compare inode, device and mode as well as
// contents. The fixture's writer and path are shared by the helpers and tests, and each test gets
// its own temporary folder.
struct FileInfo {
  ino_t inode = 0;
  dev_t device = 0;
  mode_t mode = 0;
};

// Follows links, as stat does. The mask drops the file type bits, so the mode compares directly
// with values such as 0600. A failed stat is reported and gives zeros.
FileInfo Info(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return {status.st_ino, status.st_dev, static_cast<mode_t>(status.st_mode & 07777)};
}

std::vector<unsigned char> DataOf(const CWave& wave) { return {wave.GetData(), wave.GetData() + wave.GetDataSize()}; }

// The order of the members matters: path is built from folder, and the writer is destroyed before
// the folder that holds its file.
class WaveFileWriter : public testing::Test {
 protected:
  // A file of `wave`'s format with its data appended in pieces of `piece`
  // bytes.
  void Grow(const CWave& wave, std::size_t piece = 1000) {
    ASSERT_EQ(writer.Create(path, wave.GetWaveFormat()), 0);
    const std::size_t frameBytes = wave.GetWaveFormat().nBlockAlign;
    // Rounds down to whole frames. A piece smaller than one frame would become 0 and the loop
    // below would never advance, so callers must pass at least one frame.
    piece -= piece % frameBytes;
    // The last piece may be shorter: 4321 frames of 4 bytes are 17284 bytes, written as 17 pieces
    // of 1000 and one of 284.
    for (std::size_t at = 0; at < wave.GetDataSize(); at += piece)
      ASSERT_EQ(writer.Append(wave.GetData() + at, std::min(piece, wave.GetDataSize() - at)), 0);
  }

  TemporaryFolder folder;
  const std::string path = folder.Path("take.wav");
  CWaveFileWriter writer;
};

}  // namespace

TEST_F(WaveFileWriter, BelowTheLimitItIsTheCanonicalFileByteForByte) {
  for (const Triple& t : AllTriples()) {
    SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.bits << " bits");
    // An odd number of frames, so 8-bit mono gives 4321 data bytes; the expected file has no pad
    // byte after them.
    const CWave wave = PatternWave(t.channels, t.rate, t.bits, 4321);
    Grow(wave);
    ASSERT_EQ(writer.Sync(), 0);
    EXPECT_EQ(ReadBytes(path), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
    EXPECT_EQ(Info(path).mode, 0600u);
    EXPECT_FALSE(writer.IsRf64());
    // Takes the file away so that the next format starts with a new one at the same path.
    ASSERT_EQ(writer.Remove(), 0);
  }
}

TEST_F(WaveFileWriter, TheHeaderTakesTheDataInOnlyAtASync) {
  const CWave wave = PatternWave(2, 44100, 16, 1000);
  Grow(wave);
  // Until then a reader sees the file as it was at the last sync: valid,
  // with no data.
  const std::vector<unsigned char> bytes = ReadBytes(path);
  // The length already covers the 4000 appended bytes, although the header still says 0.
  ASSERT_EQ(bytes.size(), 44u + wave.GetDataSize());
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44), CanonicalFile(wave.GetWaveFormat(), {}));
  ASSERT_EQ(writer.Sync(), 0);
  EXPECT_EQ(ReadBytes(path), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
}

TEST_F(WaveFileWriter, AFileBeingWrittenIsLockedAgainstEveryOtherWriter) {
  Grow(PatternWave(1, 8000, 16, 100));
  // flock locks belong to the open file description, so a second open conflicts even within the
  // same process.
  UniqueFd other(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_NE(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  CWaveFileWriter second;
  EXPECT_EQ(second.Reopen(path), EWOULDBLOCK);
  writer.Close();
  EXPECT_EQ(second.Reopen(path), 0);
  EXPECT_TRUE(fs::exists(path)) << "closing keeps the file";
}

TEST_F(WaveFileWriter, PastTheLimitItBecomesRf64ThatFfmpegSoxAndLibsndfileRead) {
  // A small limit in place of the 4 GiB one; 12345 frames of 4 bytes pass it.
  WaveHeader::ScopedRiffDataLimit limit(20000);
  const CWave wave = PatternWave(2, 44100, 16, 12345);
  ASSERT_EQ(writer.Create(path, wave.GetWaveFormat()), 0);
  // Exactly the limit, 5000 frames, which must still be stored in the canonical layout.
  ASSERT_EQ(writer.Append(wave.GetData(), 20000), 0);
  ASSERT_EQ(writer.Sync(), 0);
  EXPECT_FALSE(writer.IsRf64()) << "at the limit it still fits";
  EXPECT_EQ(ReadBytes(path).size(), 44u + 20000);
  // The remaining 29380 bytes cross the limit. The layout switches during this append, before the
  // next sync.
  ASSERT_EQ(writer.Append(wave.GetData() + 20000, wave.GetDataSize() - 20000), 0);
  EXPECT_TRUE(writer.IsRf64());
  ASSERT_EQ(writer.Sync(), 0);
  EXPECT_EQ(Info(path).mode, 0600u);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"take.wav"}) << "nothing left of the switch";

  const std::vector<unsigned char> bytes = ReadBytes(path);
  // The RF64 header is 36 bytes longer than the canonical one, so the switch also has to move the
  // data already written.
  ASSERT_EQ(bytes.size(), 80u + wave.GetDataSize());
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 80, bytes.end()), DataOf(wave));
  const std::string raw = folder.Path("decoded.raw");
  struct Reader {
    const char* name;
    std::vector<std::string> argv;
  };
  const Reader readers[] = {
      {"ffmpeg", {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "s16le", "-c:a", "pcm_s16le", raw}},
      {"sox", {"sox", "-t", "wav", path, "-t", "raw", raw}},
      {"libsndfile (through sox)", {"sox", "-t", "sndfile", path, "-t", "raw", raw}},
  };
  for (const Reader& reader : readers) {
    SCOPED_TRACE(reader.name);
    // Without this, a reader that wrote nothing would pass on the output of the one before it.
    fs::remove(raw);
    ASSERT_TRUE(RunProgram(reader.argv));
    EXPECT_EQ(ReadBytes(raw), DataOf(wave));
  }
  std::string samples;
  // Asks for the sample count per channel, which is the frame count: 49380 bytes / 4 = 12345.
  ASSERT_TRUE(RunProgramForOutput({"sox", "--i", "-s", path}, samples));
  EXPECT_EQ(samples, "12345");
}

TEST_F(WaveFileWriter, ReopenTakesTheSizeFromTheLengthOfWhatACrashLeft) {
  for (const bool rf64 : {false, true}) {
    SCOPED_TRACE(rf64 ? "RF64" : "canonical");
    // Lasts for the whole pass, so writing, reopening and saving all use the same limit. The 12000
    // bytes of the first wave exceed 1000 and force RF64.
    WaveHeader::ScopedRiffDataLimit limit(rf64 ? 1000 : WaveHeader::kRiffDataLimit);
    const CWave wave = PatternWave(2, 22050, 16, 3000);
    Grow(wave);
    ASSERT_EQ(writer.Sync(), 0);
    // Written after the last sync, and a frame cut short: the header
    // knows of none of it.
    const CWave more = PatternWave(2, 22050, 16, 500);
    ASSERT_EQ(writer.Append(more.GetData(), more.GetDataSize()), 0);
    // Gives up the lock, without which the reopening below would be refused.
    writer.Close();
    {
      UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
      // Half of a 4-byte frame, written past the writer to imitate an append that was cut off.
      ASSERT_EQ(::write(fd.Get(), "\x01\x02", 2), 2);
    }

    CWaveFileWriter recovered;
    ASSERT_EQ(recovered.Reopen(path), 0);
    EXPECT_EQ(recovered.IsRf64(), rf64);
    // 12000 synced bytes and 2000 unsynced ones. The 2 stray bytes do not make a frame and are
    // dropped.
    EXPECT_EQ(recovered.GetDataSize(), wave.GetDataSize() + more.GetDataSize());
    const std::string saved = folder.Path("saved.wav");
    recovered.SaveAs(saved);
    std::vector<unsigned char> expected = DataOf(wave);
    const std::vector<unsigned char> tail = DataOf(more);
    expected.insert(expected.end(), tail.begin(), tail.end());
    if (rf64) {
      const auto header = WaveHeader::Rf64(wave.GetWaveFormat(), expected.size());
      expected.insert(expected.begin(), header.begin(), header.end());
      EXPECT_EQ(ReadBytes(saved), expected);
    } else {
      EXPECT_EQ(ReadBytes(saved), CanonicalFile(wave.GetWaveFormat(), expected));
    }
    fs::remove(saved);
  }
}

TEST_F(WaveFileWriter, ReopenRefusesWhatNoWriterLeft) {
  WriteBytes(folder.Path("noise.wav"), std::vector<unsigned char>(500, 0x5a));
  std::vector<unsigned char> noChannels = CanonicalFile(PatternWave(1, 8000, 16, 0).GetWaveFormat(), {});
  // Offset 22 is the low byte of the channel count. It was 1 and the high byte is 0, so the count
  // becomes 0 in an otherwise well-formed header.
  noChannels[22] = 0;
  WriteBytes(folder.Path("no-channels.wav"), noChannels);
  WriteBytes(folder.Path("short.wav"), {'R', 'I', 'F', 'F'});
  // The link's target would itself give EINVAL, so ELOOP shows that the link was refused without
  // being followed.
  fs::create_symlink(folder.Path("noise.wav"), folder.Path("link.wav"));
  const std::pair<const char*, int> cases[] = {{"noise.wav", EINVAL},
                                               {"no-channels.wav", EINVAL},
                                               {"short.wav", EINVAL},
                                               {"link.wav", ELOOP},
                                               {"missing.wav", ENOENT}};
  for (const auto& [name, error] : cases) {
    CWaveFileWriter file;
    EXPECT_EQ(file.Reopen(folder.Path(name)), error) << name;
    EXPECT_FALSE(file.IsOpen()) << name;
  }
}

TEST_F(WaveFileWriter, TheFirstSaveMovesTheFileAndALaterOneCopiesIt) {
  const CWave wave = PatternWave(1, 11025, 8, 777);
  Grow(wave);
  const FileInfo original = Info(path);
  // A new file asks for 0666, and 0666 without 027 is the 0640 expected below. The mask belongs to
  // the whole process, so it is put back right after the save.
  const mode_t oldMask = ::umask(027);
  const std::string moved = folder.Path("moved.wav");
  writer.SaveAs(moved);
  ::umask(oldMask);
  EXPECT_FALSE(fs::exists(path)) << "the recording is no longer where it was made";
  EXPECT_EQ(Info(moved).inode, original.inode) << "renamed, not copied";
  EXPECT_EQ(Info(moved).mode, 0640u) << "a new file's permissions, not the private ones";
  EXPECT_EQ(ReadBytes(moved), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
  EXPECT_TRUE(writer.IsSaved());

  const std::string existing = folder.Path("existing.wav");
  WriteBytes(existing, {1, 2, 3});
  // An unusual mode, so a file made with default permissions would not match it by chance.
  fs::permissions(existing, fs::perms(0604));
  writer.SaveAs(existing);
  EXPECT_EQ(ReadBytes(existing), ReadBytes(moved));
  EXPECT_NE(Info(existing).inode, original.inode) << "copied: the first save stays";
  EXPECT_EQ(Info(existing).mode, 0604u) << "a replaced file keeps its permissions";
  // After a save this succeeds but has nothing to delete.
  EXPECT_EQ(writer.Remove(), 0);
  EXPECT_TRUE(fs::exists(moved)) << "Remove never deletes a file the user saved";
}

// Saving to /tmp/x.wav, a link another user planted there to a file of the
// user's, replaces the link and never that file, whatever
// fs.protected_symlinks says; the user's own link there is followed. So for
// a recording's save (which moves or copies the take) and for CWave's.
TEST_F(WaveFileWriter, ASaveFollowsALinkOnlyWhereTheKernelsRuleWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of another user need root to make";
  constexpr uid_t kNobody = 65534;
  const std::string precious = folder.Path("precious.wav");
  // The kernel's rule applies to sticky, world-writable folders: a link there is followed only if
  // its owner is the user following it or the owner of the folder. Hence the mode 01777 below and
  // the two link owners in the cases.
  const fs::path shared = folder / "tmp";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const CWave wave = PatternWave(1, 8000, 8, 100);
  struct Case {
    const char* what;
    uid_t linkOwner;
    bool recording;  // CWaveFileWriter's save, else CWave's
    bool followed;
  };
  const Case cases[] = {
      {"a planted link, a recording's save", kNobody, true, false},
      {"a planted link, a wave's save", kNobody, false, false},
      {"the user's link, a recording's save", 0, true, true},
      {"the user's link, a wave's save", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(precious, {'k', 'e', 'e', 'p'});
    const fs::path link = shared / "x.wav";
    // Clears what the last case left, either a link or the regular file that replaced it. Removing
    // a link leaves its target alone.
    fs::remove(link);
    fs::create_symlink(precious, link);
    // lchown changes the link itself; chown would follow it and change the owner of the precious
    // file.
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);
    if (c.recording) {
      CWaveFileWriter take;
      ASSERT_EQ(take.Create(folder.Path("take.wav"), wave.GetWaveFormat()), 0);
      ASSERT_EQ(take.Append(wave.GetData(), wave.GetDataSize()), 0);
      take.SaveAs(link.string());
    } else {
      wave.SaveAs(link.string());
    }
    const std::vector<unsigned char> saved = CanonicalFile(wave.GetWaveFormat(), DataOf(wave));
    const std::vector<unsigned char> kept = {'k', 'e', 'e', 'p'};
    // A followed link means the target is overwritten and the link survives. Otherwise the target
    // keeps its four bytes and a regular file stands where the link was.
    EXPECT_EQ(ReadBytes(precious), c.followed ? saved : kept);
    EXPECT_EQ(fs::is_symlink(link), c.followed);
    if (!c.followed) {
      EXPECT_EQ(ReadBytes(link.string()), saved) << "the recording took the link's place";
    }
  }
}

TEST_F(WaveFileWriter, ASaveAcrossFileSystemsCopiesAndThenRemovesTheOriginal) {
  // 1 MiB is ample for the 80044-byte file. A rename cannot cross file systems, so the save has to
  // copy.
  SmallTmpfs other(1 << 20);
  if (!other.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  const CWave wave = PatternWave(2, 8000, 16, 20000);
  Grow(wave, 4096);
  const std::string target = other.Path("take.wav");
  writer.SaveAs(target);
  // Confirms that the two folders really are on different devices; otherwise a plain rename would
  // pass the checks below.
  EXPECT_NE(Info(target).device, Info(folder.Path(".")).device);
  EXPECT_EQ(ReadBytes(target), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
  EXPECT_FALSE(fs::exists(path)) << "the original goes once the copy is whole";
  EXPECT_TRUE(writer.IsSaved());
}

TEST_F(WaveFileWriter, AFailedSaveLeavesTheRecordingAndTheTargetAsTheyWere) {
  SmallTmpfs full(16 * 1024);
  if (!full.Mounted()) GTEST_SKIP() << "this machine does not let the test mount a tmpfs";
  const std::string crowded = full.Path("take.wav");
  // Takes up part of the 16 KiB, and doubles as the existing target that a failed save must not
  // damage.
  WriteBytes(crowded, std::vector<unsigned char>(8000, 'o'));
  const CWave wave = PatternWave(2, 44100, 16, 10000);  // 40 kB: more than the tmpfs holds
  Grow(wave, 4096);
  struct Case {
    const char* what;
    std::string target;
    CFileError::Cause cause;
  };
  const Case cases[] = {
      {"a folder that is not there", folder.Path("no/such/take.wav"), CFileError::fileNotFound},
      {"a full file system", crowded, CFileError::diskFull},
      {"a full device", "/dev/full", CFileError::diskFull},
  };
  // The same writer serves every case, so each save starts from the state the previous failure
  // left, and the save after the loop shows that it still works.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      writer.SaveAs(c.target);
      ADD_FAILURE() << "no file error";
    } catch (const CFileError& error) {
      EXPECT_EQ(error.GetCause(), c.cause);
      // The error names the file the caller asked for, not a temporary one used on the way.
      EXPECT_EQ(error.GetFileName(), c.target);
    }
    EXPECT_FALSE(writer.IsSaved());
    EXPECT_EQ(ReadBytes(path), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
    // Catches a save that gives the recording the target's permissions and then fails without
    // restoring them.
    EXPECT_EQ(Info(path).mode, 0600u);
  }
  EXPECT_EQ(ReadBytes(crowded), std::vector<unsigned char>(8000, 'o'));
  // The one entry is the old take.wav, so a partial copy made before the space ran out has been
  // removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(full.Root()), {}), 1) << "nothing left beside it";
  // And then a save elsewhere takes it all.
  writer.SaveAs(folder.Path("good.wav"));
  EXPECT_EQ(ReadBytes(folder.Path("good.wav")), CanonicalFile(wave.GetWaveFormat(), DataOf(wave)));
}
