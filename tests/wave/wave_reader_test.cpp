// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveTestFiles.h"

#include "wave/CArchive.h"
#include "wave/CFile.h"
#include "wave/CFileError.h"
#include "wave/CWave.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

// Drives CWave::ReadWaveFile, directly through a CFile and by way of Serialize with a CArchive.
// RejectedFiles derives broken variants of a good file, and its test checks that a failed read
// raises CFileError and leaves the wave's earlier format and data in place. The remaining tests
// cover an unusual format that is accepted, a missing file, a pipe that has no length, and a store
// followed by a load.
WAVEFORMATEX Format(WORD tag, WORD channels, DWORD rate, DWORD avg, WORD align, WORD bits) {
  return WAVEFORMATEX{tag, channels, rate, avg, align, bits, 0};
}

const WAVEFORMATEX kStereo16 = Format(1, 2, 44100, 176400, 4, 16);

// Values wrap at 256, so with the default start of 1 the byte at index 255 is 0 and the pattern
// begins again at index 256.
std::vector<unsigned char> Bytes(std::size_t count, unsigned char first = 1) {
  std::vector<unsigned char> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>(first + i);
  return bytes;
}

CWave ReadFile(const std::string& name) {
  CWave wave;
  CFile file(name, CFile::Mode::read);
  wave.ReadWaveFile(file);
  return wave;
}

struct Rejected {
  const char* what;
  std::vector<unsigned char> file;
};

std::vector<unsigned char> Of(const std::string& text) { return {text.begin(), text.end()}; }

// Overwrites four bytes in place, lowest first, so 18 becomes 12 00 00 00. The string must already
// reach at + 4, since nothing here extends it.
void SetLE32(std::string& file, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}

std::vector<Rejected> RejectedFiles() {
  std::vector<unsigned char> canonical = CanonicalFile(kStereo16, Bytes(16));
  const std::string good(canonical.begin(), canonical.end());
  // Works on a copy of the good file and replaces exactly as many bytes as it is given, so the
  // length and all later offsets stay the same.
  auto changed = [&good](std::size_t at, const std::string& with) {
    return Of(std::string(good).replace(at, with.size(), with));
  };

  std::string extended = good;  // a format chunk of 18 bytes, cbSize included
  // Offset 16 is the format chunk's size field. Its 16 bytes of content run from 20 to 35, so the
  // two extra bytes go in at 36, just ahead of the data tag.
  SetLE32(extended, 16, 18);
  extended.insert(36, 2, '\0');
  std::string list = good;
  // The length of 12 is passed explicitly because the literal contains zero bytes; without it the
  // string would stop after the \4.
  list.insert(36, std::string("LIST\4\0\0\0INFO", 12));
  std::string oversized = good;
  // Offset 40 is the data chunk's size field. The file still holds only 16 data bytes, so the
  // reader must not rely on the declared size being there.
  SetLE32(oversized, 40, 0xFFFFFFF0u);
  std::vector<unsigned char> noAlign = CanonicalFile(Format(1, 2, 44100, 176400, 0, 16), Bytes(16));

  // Dropping 5 bytes leaves 11 of the 16 declared data bytes, and a cut at 30 ends inside the
  // format chunk.
  return {
      {"wrong RIFF tag", changed(0, "RIFX")},
      {"wrong WAVEfmt tag", changed(8, "WAVEfmt_")},
      {"wrong data tag", changed(36, "dat4")},
      {"format chunk of 18 bytes", Of(extended)},
      {"a chunk between format and data", Of(list)},
      {"data shorter than declared", Of(good.substr(0, good.size() - 5))},
      {"declared size far beyond the file", Of(oversized)},
      {"block align 0", noAlign},
      {"header cut short", Of(good.substr(0, 30))},
      {"empty file", {}},
  };
}

}  // namespace

TEST(CWaveReader, RejectsEveryNonCanonicalFileAndKeepsWhatItHeld) {
  TemporaryFolder folder;
  for (const Rejected& rejected : RejectedFiles()) {
    SCOPED_TRACE(rejected.what);
    std::string name = folder.Path("bad.wav");
    WriteBytes(name, rejected.file);
    // The wave starts with 7 one-byte frames at 8000 Hz, unlike the 44100 Hz of the bad files, so
    // a reader that stored anything before it had finished checking would be caught below.
    CWave wave = PatternWave(1, 8000, 8, 7);
    std::vector<unsigned char> before(wave.GetData(), wave.GetData() + 7);
    try {
      CFile file(name, CFile::Mode::read);
      wave.ReadWaveFile(file);
      ADD_FAILURE() << "accepted";
    } catch (const CFileError& error) {
      EXPECT_EQ(error.GetCause(), CFileError::invalidFile);
      // The refusal comes from the file's content and not from a failed system call, so there is
      // no errno value to report.
      EXPECT_EQ(error.GetOsError(), -1);
      EXPECT_EQ(error.GetFileName(), name);
    }
    EXPECT_EQ(wave.GetWaveFormat().nSamplesPerSec, 8000u);
    EXPECT_EQ(wave.GetWaveFormat().nBlockAlign, 1);
    ASSERT_EQ(wave.GetFrameCount(), 7u);
    EXPECT_EQ(std::vector<unsigned char>(wave.GetData(), wave.GetData() + 7), before);
  }
}

TEST(CWaveReader, TakesAnyFormatAsReadAndDropsATrailingPartialFrame) {
  TemporaryFolder folder;
  std::string name = folder.Path("odd.wav");
  // Float tag, six channels, a rate no one uses: nothing is validated.
  WAVEFORMATEX format = Format(3, 6, 12345, 999, 24, 32);
  // 24 * 3 + 5 = 77 data bytes hold three whole frames of 24; the last 5 are dropped and 72
  // remain.
  std::vector<unsigned char> file = CanonicalFile(format, Bytes(24 * 3 + 5));
  file.insert(file.end(), {0xaa, 0xbb});  // bytes after the data chunk
  WriteBytes(name, file);
  CWave wave = ReadFile(name);
  WAVEFORMATEX got = wave.GetWaveFormat();
  EXPECT_EQ(got.wFormatTag, 3);
  EXPECT_EQ(got.nChannels, 6);
  EXPECT_EQ(got.nSamplesPerSec, 12345u);
  // 12345 * 24 would be 296280, so 999 shows that the stored value is kept and not derived again.
  EXPECT_EQ(got.nAvgBytesPerSec, 999u);
  EXPECT_EQ(got.nBlockAlign, 24);
  EXPECT_EQ(got.wBitsPerSample, 32);
  EXPECT_EQ(got.cbSize, 0);
  ASSERT_EQ(wave.GetFrameCount(), 3u);
  EXPECT_EQ(std::vector<unsigned char>(wave.GetData(), wave.GetData() + 72), Bytes(72));
}

TEST(CWaveReader, OpeningAMissingFileRaisesNotFound) {
  TemporaryFolder folder;
  try {
    CFile file(folder.Path("missing.wav"), CFile::Mode::read);
    FAIL() << "opened";
  } catch (const CFileError& error) {
    EXPECT_EQ(error.GetCause(), CFileError::fileNotFound);
    EXPECT_EQ(error.GetOsError(), ENOENT);
    EXPECT_EQ(error.GetFileName(), folder.Path("missing.wav"));
  }
}

TEST(CWaveReader, ReadsFromAStreamWithoutALength) {
  TemporaryFolder folder;
  std::string fifo = folder.Path("stream");
  // A FIFO reports no size and cannot seek, so a short file can only be noticed when the stream
  // ends early.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // This is 3145730 bytes, or 786432 frames of 4 and 2 bytes over, so the whole stream ends in a
  // partial frame.
  std::vector<unsigned char> data = Bytes(3 * 1024 * 1024 + 2);  // more than one read piece
  struct Case {
    const char* what;
    std::vector<unsigned char> file;
    bool accepted;
  };
  std::vector<unsigned char> whole = CanonicalFile(kStereo16, data);
  std::vector<unsigned char> cut(whole.begin(), whole.end() - 1000);
  std::vector<unsigned char> partial(whole.begin(), whole.end() - 1);
  // The last case loses just one byte of the partial frame. Every whole frame arrives, yet the
  // read must fail because the declared size is not met.
  for (const Case& c :
       {Case{"whole", whole, true}, Case{"cut", cut, false}, Case{"missing partial frame", partial, false}}) {
    SCOPED_TRACE(c.what);
    // Opening a FIFO blocks until its other end is opened too, so writing from this thread would
    // hang before the reader existed.
    std::thread writer([&] { WriteBytes(fifo, c.file); });
    CWave wave;
    bool accepted = true;
    try {
      CFile file(fifo, CFile::Mode::read);
      wave.ReadWaveFile(file);
      // Let the writer finish before the read end goes away.
      std::vector<unsigned char> rest(4096);
      while (file.Read(rest.data(), rest.size()) > 0) {
      }
    } catch (const CFileError& error) {
      accepted = false;
      EXPECT_EQ(error.GetCause(), CFileError::invalidFile);
    }
    // The writer uses c by reference and the next case opens the same FIFO, so it has to be
    // finished before the loop moves on.
    writer.join();
    EXPECT_EQ(accepted, c.accepted);
    if (c.accepted) {
      ASSERT_EQ(wave.GetFrameCount(), data.size() / 4);
      EXPECT_TRUE(std::equal(wave.GetData(), wave.GetData() + wave.GetDataSize(), data.begin()));
    } else {
      EXPECT_EQ(wave.GetFrameCount(), 0u);
    }
  }
}

TEST(CWaveReader, SerializeStoresAndLoadsThroughAnArchive) {
  TemporaryFolder folder;
  std::string name = folder.Path("archive.wav");
  CWave stored = PatternWave(2, 11025, 8, 333);
  {
    CFile file(name, CFile::Mode::createWrite);
    CArchive archive(file, CArchive::Mode::store);
    EXPECT_TRUE(archive.IsStoring());
    stored.Serialize(archive);
    file.Close();
  }
  // 333 stereo frames of 8 bits take 666 bytes, after a header of 44.
  EXPECT_EQ(ReadBytes(name).size(), 44u + 666u);
  CWave loaded;
  CFile file(name, CFile::Mode::read);
  CArchive archive(file, CArchive::Mode::load);
  EXPECT_TRUE(archive.IsLoading());
  loaded.Serialize(archive);
  EXPECT_EQ(loaded.GetWaveFormat().nSamplesPerSec, 11025u);
  ASSERT_EQ(loaded.GetFrameCount(), 333u);
  EXPECT_TRUE(std::equal(loaded.GetData(), loaded.GetData() + 666, stored.GetData()));
}
