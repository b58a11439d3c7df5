// SPDX-License-Identifier: GPL-3.0-or-later
#include "WaveTestFiles.h"

#include "wave/CFile.h"
#include "wave/CFileError.h"
#include "wave/CWave.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises CWave both as a value and as a writer: the derived format fields, the ownership and
// copying of sample data, and the exact bytes that SaveAs produces. Several tests save a patterned
// wave into a TemporaryFolder and inspect the raw file, with LE32 reading the size fields at
// offsets 4 and 40, so those checks do not depend on CWave's own reader; only the round trip uses
// ReadWaveFile. The refusal tests also check that an existing target keeps its content and that
// nothing else is left in the folder.
std::vector<unsigned char> DataOf(const CWave& wave) { return {wave.GetData(), wave.GetData() + wave.GetDataSize()}; }

// Each byte is widened to 32 unsigned bits before its shift, so a top byte of 0x80 or more cannot
// overflow an int. The caller must make sure that four bytes are present at the offset.
std::uint32_t LE32(const std::vector<unsigned char>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

}  // namespace

TEST(CWave, NewWaveIsPcmWithEveryOtherFieldZero) {
  CWave wave;
  WAVEFORMATEX format = wave.GetWaveFormat();
  // The tag is set from the start, but the zero fields below still make such a wave one that
  // SaveAs refuses.
  EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(format.nChannels, 0);
  EXPECT_EQ(format.nSamplesPerSec, 0u);
  EXPECT_EQ(format.nAvgBytesPerSec, 0u);
  EXPECT_EQ(format.nBlockAlign, 0);
  EXPECT_EQ(format.wBitsPerSample, 0);
  EXPECT_EQ(format.cbSize, 0);
  EXPECT_EQ(wave.GetFrameCount(), 0u);
}

TEST(CWave, OneSecondOfMono16At8000HasThePublishedHeader) {
  TemporaryFolder folder;
  CWave wave = PatternWave(1, 8000, 16, 8000);
  wave.SaveAs(folder.Path("one.wav"));
  std::vector<unsigned char> bytes = ReadBytes(folder.Path("one.wav"));
  const std::vector<unsigned char> expected = {0x52, 0x49, 0x46, 0x46, 0xa4, 0x3e, 0x00, 0x00, 0x57, 0x41, 0x56,
                                               0x45, 0x66, 0x6d, 0x74, 0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00,
                                               0x01, 0x00, 0x40, 0x1f, 0x00, 0x00, 0x80, 0x3e, 0x00, 0x00, 0x02,
                                               0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x80, 0x3e, 0x00, 0x00};
  // The ranges below begin at offset 44, so a shorter file has to stop the test here.
  ASSERT_EQ(bytes.size(), 44u + 16000u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44), expected);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 44, bytes.end()), DataOf(wave));
}

TEST(CWave, EveryRecorderTripleDerivesItsValuesAndRoundTrips) {
  TemporaryFolder folder;
  for (const Triple& t : AllTriples()) {
    SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.bits << " bits");
    // An odd frame count gives an odd number of bytes for 8-bit mono, so the size check below
    // would notice padding.
    CWave wave = PatternWave(t.channels, t.rate, t.bits, 1001);
    WAVEFORMATEX format = wave.GetWaveFormat();
    // Two channels of 16 bits give 2 * 16 / 8 = 4 bytes a frame, and at 44100 Hz that makes 176400
    // bytes a second.
    WORD blockAlign = static_cast<WORD>(t.channels * t.bits / 8);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nBlockAlign, blockAlign);
    EXPECT_EQ(format.nAvgBytesPerSec, blockAlign * t.rate);
    EXPECT_EQ(format.cbSize, 0);

    std::string name = folder.Path("round.wav");
    wave.SaveAs(name);
    EXPECT_EQ(ReadBytes(name).size(), 44u + 1001u * blockAlign);
    CWave back;
    CFile file(name, CFile::Mode::read);
    back.ReadWaveFile(file);
    WAVEFORMATEX read = back.GetWaveFormat();
    // The comparison takes in cbSize, which a 16-byte format chunk does not carry, so the reader
    // must leave it 0 itself.
    EXPECT_EQ(std::memcmp(&format, &read, sizeof format), 0);
    EXPECT_EQ(back.GetFrameCount(), 1001u);
    EXPECT_EQ(DataOf(back), DataOf(wave));
  }
}

TEST(CWave, SetPcmFormatEmptiesTheData) {
  CWave wave = PatternWave(2, 44100, 16, 50);
  // The 50 frames of 4 bytes held so far would be misread under a format with 1 byte a frame, so a
  // new format discards them.
  wave.SetPcmFormat(1, 8000, 8);
  EXPECT_EQ(wave.GetFrameCount(), 0u);
  EXPECT_EQ(wave.GetDataSize(), 0u);
  EXPECT_EQ(wave.GetWaveFormat().nAvgBytesPerSec, 8000u);
}

TEST(CWave, EmptyDataWritesA44ByteFile) {
  TemporaryFolder folder;
  CWave wave;
  wave.SetPcmFormat(2, 44100, 16);
  wave.SaveAs(folder.Path("empty.wav"));
  std::vector<unsigned char> bytes = ReadBytes(folder.Path("empty.wav"));
  ASSERT_EQ(bytes.size(), 44u);
  // The RIFF size leaves out its own field and the tag before it: 44 - 8 = 36 with no data.
  EXPECT_EQ(LE32(bytes, 4), 36u);
  EXPECT_EQ(LE32(bytes, 40), 0u);
}

TEST(CWave, OddDataSizeGetsNoPadByte) {
  TemporaryFolder folder;
  // RIFF chunks are usually padded to an even length. This writer adds no pad byte and counts none
  // in either size field, so the file ends on an odd offset, 1045.
  PatternWave(1, 11025, 8, 1001).SaveAs(folder.Path("odd.wav"));
  std::vector<unsigned char> bytes = ReadBytes(folder.Path("odd.wav"));
  ASSERT_EQ(bytes.size(), 44u + 1001u);
  EXPECT_EQ(LE32(bytes, 4), 1001u + 36u);
  EXPECT_EQ(LE32(bytes, 40), 1001u);
}

TEST(CWave, AWaveWithoutAFormatIsRefusedAndWritesNothing) {
  TemporaryFolder folder;
  struct Case {
    const char* what;
    WORD channels;
    DWORD rate;
    WORD bits;
  };
  // In the last case every argument is nonzero, but 1 * 4 / 8 is 0 in integer division, so a frame
  // would have no size.
  const Case cases[] = {{"never formatted", 0, 0, 0},
                        {"no channels", 0, 8000, 16},
                        {"no rate", 1, 0, 16},
                        {"no bits", 2, 44100, 0},
                        {"less than a byte a frame", 1, 8000, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWave wave;
    // The first case skips the call, so it tests a wave exactly as constructed and not one that
    // was given zeros.
    if (c.channels + c.rate + c.bits != 0) wave.SetPcmFormat(c.channels, c.rate, c.bits);
    // Taking the write as a callable lets one check serve both SaveAs and WriteWaveFile; the error
    // must name the file in either case.
    auto expectRefused = [&](auto write, const std::string& name) {
      try {
        write();
        ADD_FAILURE() << "no file error";
      } catch (const CFileError& error) {
        EXPECT_EQ(error.GetCause(), CFileError::invalidFile);
        EXPECT_EQ(error.GetOsError(), -1);
        EXPECT_EQ(error.GetFileName(), name);
      }
    };
    const std::string fresh = folder.Path("fresh.wav");
    expectRefused([&] { wave.SaveAs(fresh); }, fresh);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    const std::string old = folder.Path("old.wav");
    WriteBytes(old, {1, 2, 3});
    expectRefused([&] { wave.SaveAs(old); }, old);
    EXPECT_EQ(ReadBytes(old), (std::vector<unsigned char>{1, 2, 3}));

    const std::string open = folder.Path("open.wav");
    // The file is never closed explicitly. It goes out of scope after the refused write, and the
    // listing after the loop expects no open.wav to remain.
    CFile file(open, CFile::Mode::replace);
    expectRefused([&] { wave.WriteWaveFile(file); }, open);
  }
  // All five cases share the folder, so this one listing covers each of them: only the file put
  // there beforehand is left.
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"old.wav"});
}

TEST(CWave, SavingOverAnExistingFileReplacesAllOfIt) {
  TemporaryFolder folder;
  std::string name = folder.Path("over.wav");
  // The old file is far longer than the 54 bytes that replace it, so any tail left from it would
  // show in the size.
  WriteBytes(name, std::vector<unsigned char>(100000, 0xee));
  std::filesystem::permissions(name, std::filesystem::perms(0640));
  CWave wave = PatternWave(1, 8000, 8, 10);
  wave.SaveAs(name);
  std::vector<unsigned char> bytes = ReadBytes(name);
  EXPECT_EQ(bytes.size(), 54u);
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 44, bytes.end()), DataOf(wave));
  // The mode was set by hand before the save, so the replacement has to carry over the old file's
  // permissions.
  EXPECT_EQ(std::filesystem::status(name).permissions(), std::filesystem::perms(0640));
  // Nothing of the temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Root()), {}), 1);
}

TEST(CWave, SavingThroughALinkReplacesTheFileItNames) {
  TemporaryFolder folder;
  WriteBytes(folder.Path("real.wav"), {1, 2, 3});
  std::filesystem::create_symlink(folder.Path("real.wav"), folder.Path("link.wav"));
  // Renaming a new file onto the link's own path would replace the link, so the save has to act on
  // the path the link points to. The real file then holds 44 + 5 bytes.
  PatternWave(1, 8000, 8, 5).SaveAs(folder.Path("link.wav"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.Path("link.wav")));
  EXPECT_EQ(ReadBytes(folder.Path("real.wav")).size(), 49u);
}

TEST(CWave, CopiesAreDeepAndSelfAssignmentKeepsTheData) {
  CWave wave = PatternWave(2, 22050, 16, 300);
  CWave copy(wave);
  // Different addresses show that each wave has its own block; equal contents alone would also
  // hold for a shared one.
  EXPECT_NE(copy.GetData(), wave.GetData());
  EXPECT_EQ(DataOf(copy), DataOf(wave));
  WAVEFORMATEX copied = copy.GetWaveFormat();
  WAVEFORMATEX original = wave.GetWaveFormat();
  EXPECT_EQ(std::memcmp(&copied, &original, sizeof original), 0);

  CWave assigned;
  assigned = wave;
  EXPECT_EQ(DataOf(assigned), DataOf(wave));
  BYTE* before = assigned.GetData();
  CWave& alias = assigned;
  // Here source and target are the same object, so freeing the old block before copying would lose
  // the data. The unchanged pointer checked next shows that the block is kept.
  assigned = alias;
  EXPECT_EQ(assigned.GetData(), before);
  EXPECT_EQ(DataOf(assigned), DataOf(wave));
}

TEST(CWave, AttachDataCopiesOrAdopts) {
  CWave wave;
  wave.SetPcmFormat(2, 8000, 16);
  const BYTE frames[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The count is in frames, so 3 stands for 12 bytes under the 4-byte block set above; the format
  // therefore has to come first.
  ASSERT_TRUE(wave.AttachData(frames, 3));
  EXPECT_EQ(wave.GetFrameCount(), 3u);
  EXPECT_NE(wave.GetData(), frames);
  EXPECT_EQ(DataOf(wave), std::vector<unsigned char>(frames, frames + 12));

  std::unique_ptr<BYTE[]> owned(new BYTE[8]{9, 9, 9, 9, 8, 8, 8, 8});
  // The address is noted before the move, because owned is null afterwards. Finding the same
  // address in the wave proves that the block was adopted and not copied.
  BYTE* raw = owned.get();
  wave.AttachData(std::move(owned), 2);
  EXPECT_EQ(wave.GetData(), raw);
  EXPECT_EQ(wave.GetFrameCount(), 2u);
}

TEST(CWave, DataTooLargeForTheRiffSizeIsRefusedBeforeAnythingIsWritten) {
  TemporaryFolder folder;
  std::string name = folder.Path("huge.wav");
  WriteBytes(name, {7, 7, 7});
  CWave wave;
  // At 4 bytes a frame, 2^30 frames make 2^32 bytes, one more than a 32-bit field can hold.
  // Computed in 32 bits the size would wrap to 0 and look like an empty wave.
  wave.SetPcmFormat(2, 44100, 16);
  // The size check comes before the data is touched, so a small block may
  // claim 2^30 frames (4 GiB) here.
  wave.AttachData(std::unique_ptr<BYTE[]>(new BYTE[16]()), 0x40000000u);
  try {
    wave.SaveAs(name);
    FAIL() << "no file error";
  } catch (const CFileError& error) {
    EXPECT_EQ(error.GetCause(), CFileError::invalidFile);
    EXPECT_EQ(error.GetOsError(), -1);
    EXPECT_EQ(error.GetFileName(), name);
  }
  EXPECT_EQ(ReadBytes(name), (std::vector<unsigned char>{7, 7, 7}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Root()), {}), 1);
}

TEST(CWave, DataOfEverySizeReachesTheFileWhole) {
  TemporaryFolder folder;
  // Sizes around the writer's internal piece of 256 KiB and well past it.
  for (DWORD frames : {262100u, 262101u, 262144u, 262145u, 3u * 1048576u + 1u}) {
    SCOPED_TRACE(frames);
    // A frame is one byte here. With the 44-byte header, 262100 frames fill 262144 bytes exactly
    // and 262101 go one over; the next two sizes do the same for the data alone.
    CWave wave = PatternWave(1, 8000, 8, frames);
    std::string name = folder.Path("large.wav");
    wave.SaveAs(name);
    std::vector<unsigned char> bytes = ReadBytes(name);
    ASSERT_EQ(bytes.size(), 44u + frames);
    EXPECT_EQ(LE32(bytes, 40), frames);
    EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), wave.GetData()));
  }
}
