// SPDX-License-Identifier: GPL-3.0-or-later
// The RIFF/WAVE MP3 output stays what it was, byte for byte: a small tagged
// FLAC converted by the engine gives exactly the file that the build before
// the other output types gave (fixtures/tagged.riff-mp3.wav).
#include "RealEngineFixture.h"
#include "conversion/AudioConvert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RiffMp3Identity : public RealEngineFixture {};

TEST_F(RiffMp3Identity, TaggedSourceGivesTheSameBytesAsBefore) {
  AudioConvert convert;
  int index = -1;
  for (int i = 0; i < convert.GetFormatCount() && index < 0; ++i)
    if (convert.GetFormatName(i) == "32 kBit/s, 22050 Hz, 立体声") index = i;
  ASSERT_GE(index, 0);
  const std::string target = (m_root / "out" / "tagged.mp3").string();
  ASSERT_EQ(convert.Convert(CONVERSION_FIXTURES "/tagged.flac", target, index), 1);
  const std::string expected = ReadFile(CONVERSION_FIXTURES "/tagged.riff-mp3.wav");
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(ReadFile(target) == expected) << "the RIFF/WAVE MP3 target differs from the pinned one";
}

}  // namespace
