// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/mixer/SourceLineClassifier.h"

#include "platform/winmm/mixer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how a mixer line's type and name lead to a source number from 1 to 8. Each table row
// sends its name through UpperCaseLineName and hands the result to ClassifySourceLine, in that
// order, which is why "cd 唱机" still matches. Where a line fits two rules, the table pins down
// which one wins. The later tests show that the line id has no influence and where reading a name
// ends.
struct ClassCase {
  DWORD type;
  const char* name;  // as the line reports it, before upper-casing
  int expected;
};

// 3 is an analog line that is neither mix, and 8 is a line no rule claims. Near misses such as a
// doubled space or a trailing 2 show that names are compared whole.
const ClassCase kClassCases[] = {
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix", 1},
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 2},
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "STEREO MIX", 2},
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo  Mix", 3},
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Aux", 3},
    // The analog rule comes first: an analog CD line is another analog source.
    {MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "CD 唱机", 3},
    {MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "Anything", 4},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "CD 唱机", 4},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "cd 唱机", 4},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "CD唱机", 8},
    {MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 5},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "线路输入", 5},
    {MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Front", 6},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Microphone", 6},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "麦克风", 6},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Microphone 2", 8},
    {MIXERLINE_COMPONENTTYPE_SRC_TELEPHONE, "Modem", 7},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "电话线", 7},
    // Mono and stereo mix only count on analog lines.
    {MIXERLINE_COMPONENTTYPE_SRC_SYNTHESIZER, "MONO MIX", 8},
    {MIXERLINE_COMPONENTTYPE_SRC_UNDEFINED, "Stereo Mix", 8},
    {MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "", 8},
};

TEST(ClassifySourceLine, GivesTheSourceNumberOfTheFirstRuleThatHolds) {
  for (const ClassCase& c : kClassCases) {
    // The size includes the closing zero, as in a terminated field.
    const SourceLineRecord line{7, c.type, UpperCaseLineName(c.name, std::strlen(c.name) + 1)};
    EXPECT_EQ(ClassifySourceLine(line), c.expected) << std::hex << c.type << " " << c.name;
  }
}

TEST(ClassifySourceLine, IgnoresTheLineId) {
  for (DWORD id : {0u, 1u, 0xFFFFFFFFu})
    EXPECT_EQ(ClassifySourceLine({id, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, ""}), kSourceMicrophone);
}

TEST(UpperCaseLineName, ChangesOnlyAsciiLettersAndStopsAtTheFirstZero) {
  const char name[8] = {'m', 'i', 'c', '\0', 'x', 'y', 'z', 'w'};
  EXPECT_EQ(UpperCaseLineName(name, sizeof name), "MIC");
  // 64 is more than these literals hold, so the zero has to end the read.
  EXPECT_EQ(UpperCaseLineName("麦克风 mic-1", 64), "麦克风 MIC-1");
  EXPECT_EQ(UpperCaseLineName("äöü", 64), "äöü");
}

TEST(UpperCaseLineName, ReadsAFieldWithoutTerminatorOnlyToItsEnd) {
  // There is no zero here, so the size alone keeps the read inside the array.
  const char field[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(UpperCaseLineName(field, sizeof field), "ABCD");
}

}  // namespace
