// SPDX-License-Identifier: GPL-3.0-or-later
// The codec catalogue and the operations that read it, over scripted
// compressors listed by a scripted system device enumerator.
#include <climits>

#include "ScriptedFixture.h"
#include "conversion/AudioConvert.h"

namespace {

// Checks what AudioConvert reports about codecs and formats when the compressors behind it are
// scripts. Each test hands a list of MonikerScript entries to ScriptedCompressors and then makes
// an AudioConvert, which builds its catalogue while it is constructed, so the scripted list has to
// be in place first. The answers are compared by position, and the shared m_log shows which
// compressors were opened or bound. Reading the list also depends on a preparation step that can
// fail on its own, and the later tests separate that failure from an empty catalogue.
class Catalogue : public ScriptedFixture {};

// The arguments are sample rate, channels and kBit/s, so format 0 is 8000 Hz mono at 8 and format
// 1 is 44100 Hz stereo at 128. The output pin is pins[1], which tests below alter by that index.
CompressorScript Mp3Compressor() {
  return OneOutputCompressor({Mp3Capability(8000, 1, 8), Mp3Capability(44100, 2, 128)});
}

TEST_F(Catalogue, NamesByPositionAndNothingOutsideTheRange) {
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor()),
                                          Compressor("ima", u"IMA ADPCM", OneOutputCompressor({}))});
  AudioConvert convert;
  EXPECT_EQ(convert.GetCodecCount(), 2);
  EXPECT_EQ(convert.GetCodecName(0), "MPEG Layer-3");
  EXPECT_EQ(convert.GetCodecName(1), "IMA ADPCM");
  // With two codecs the valid positions are 0 and 1, so -1 and 2 are the nearest misses, and the
  // INT limits catch a range check that does arithmetic on the index first.
  for (int index : {-1, 2, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(convert.GetCodecName(index), "");
  }
}

TEST_F(Catalogue, NoCompressorLeavesItEmptyButPrepared) {
  struct Case {
    const char* what;
    DeviceEnumMode mode;
  };
  // Finding no compressor is not a failed preparation: PrepareConverter must still give 1 in all
  // four cases, whether the enumerator is missing, fails or simply has nothing to list.
  const Case cases[] = {
      {"category without members", DeviceEnumMode::kEmptyCategory},
      {"no device enumerator", DeviceEnumMode::kFailCreate},
      {"enumerator fails", DeviceEnumMode::kFailEnumerate},
      {"category lists nothing", DeviceEnumMode::kList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedCompressors compressors(m_log, {}, c.mode);
    AudioConvert convert;
    EXPECT_EQ(convert.PrepareConverter(), 1);
    EXPECT_EQ(convert.GetCodecCount(), 0);
    EXPECT_EQ(convert.GetCodecName(0), "");
    EXPECT_EQ(convert.CurrentCodecName(), "");
    EXPECT_EQ(convert.GetFormatCount(), 0);
    EXPECT_EQ(convert.GetFormatName(0), "");
  }
}

TEST_F(Catalogue, DefaultCodecIsFoundWhateverItsCaseAndSpeltAsTheEngineSpellsIt) {
  // The codec without formats comes first on purpose: a default that merely took position 0 would
  // give a format count of 0 instead of 2.
  ScriptedCompressors compressors(m_log, {Compressor("ima", u"IMA ADPCM", OneOutputCompressor({})),
                                          Compressor("mp3", u"mpeg layer-3", Mp3Compressor())});
  AudioConvert convert;
  // Has to be asked before PrepareConverter: the current name is set by a successful preparation,
  // not by the constructor.
  EXPECT_EQ(convert.CurrentCodecName(), "");
  EXPECT_EQ(convert.PrepareConverter(), 1);
  EXPECT_EQ(convert.CurrentCodecName(), "MPEG Layer-3");
  // The list keeps the spelling the compressor gave, while the current name above has the engine's
  // own, so the two may differ in case.
  EXPECT_EQ(convert.GetCodecName(1), "mpeg layer-3");
  EXPECT_EQ(convert.GetFormatCount(), 2);
}

TEST_F(Catalogue, FindCodecIgnoresTheCaseOfAsciiLettersOnly) {
  ScriptedCompressors compressors(
      m_log, {Compressor("a", u"GSM 6.10", OneOutputCompressor({})), Compressor("b", u"Ämp3", OneOutputCompressor({})),
              Compressor("c", u"", OneOutputCompressor({}))});
  AudioConvert convert;
  struct Case {
    const char* name;
    int position;
  };
  // The whole name must match, so one character less or more than "GSM 6.10" gives -1. "ÄMP3"
  // finds "Ämp3" because only m and p differ in case, while "ämp3" differs in a letter outside
  // ASCII. An empty name is searched for like any other and finds the unnamed compressor at 2.
  const Case cases[] = {
      {"GSM 6.10", 0}, {"gsm 6.10", 0}, {"gSm 6.10", 0}, {"GSM 6.1", -1}, {"GSM 6.100", -1},
      {"ÄMP3", 1},     {"Ämp3", 1},     {"ämp3", -1},    {"", 2},         {"PCM", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convert.FindCodec(c.name), c.position);
  }
}

TEST_F(Catalogue, TwoCompressorsWithOneNameFindTheFirst) {
  ScriptedCompressors compressors(
      m_log, {Compressor("first", u"MPEG Layer-3", OneOutputCompressor({Mp3Capability(8000, 1, 8)})),
              Compressor("second", u"MPEG Layer-3", Mp3Compressor())});
  AudioConvert convert;
  EXPECT_EQ(convert.GetCodecCount(), 2);
  EXPECT_EQ(convert.FindCodec("MPEG Layer-3"), 0);
  // The first compressor has one format and the second two, so a count of 1 shows that the
  // formats, too, come from the first match.
  EXPECT_EQ(convert.GetFormatCount(), 1);
  EXPECT_EQ(convert.GetFormatName(0), "8 kBit/s, 8000 Hz, 单声道");
}

// Only output pins with IAMStreamConfig count: the input pin with one and
// the output pin without one are passed over.
TEST_F(Catalogue, FormatsComeInPinThenCapabilityOrder) {
  CompressorScript compressor;
  // The second field says whether the pin has IAMStreamConfig. The two pins to be skipped carry
  // 11025 and 12000 Hz, rates used nowhere else here, so a format taken from them would be
  // recognised by its name. The three others give two formats each, which makes index 2 the first
  // format of the second counted pin.
  compressor.pins = {
      PinScript{PINDIR_INPUT, true, S_OK, sizeof(AUDIO_STREAM_CONFIG_CAPS), {Mp3Capability(11025, 1, 16)}, S_OK},
      PinScript{PINDIR_OUTPUT,
                true,
                S_OK,
                sizeof(AUDIO_STREAM_CONFIG_CAPS),
                {Mp3Capability(8000, 1, 8), Mp3Capability(8000, 2, 16)},
                S_OK},
      PinScript{PINDIR_OUTPUT, false, S_OK, sizeof(AUDIO_STREAM_CONFIG_CAPS), {Mp3Capability(12000, 1, 24)}, S_OK},
      PinScript{PINDIR_OUTPUT,
                true,
                S_OK,
                sizeof(AUDIO_STREAM_CONFIG_CAPS),
                {Mp3Capability(22050, 1, 32), Mp3Capability(22050, 2, 64)},
                S_OK},
      PinScript{PINDIR_OUTPUT,
                true,
                S_OK,
                sizeof(AUDIO_STREAM_CONFIG_CAPS),
                {Mp3Capability(44100, 2, 128), Mp3Capability(48000, 2, 320)},
                S_OK},
  };
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", compressor)});
  AudioConvert convert;
  const std::vector<std::string> expected = {
      "8 kBit/s, 8000 Hz, 单声道",   "16 kBit/s, 8000 Hz, 立体声",   "32 kBit/s, 22050 Hz, 单声道",
      "64 kBit/s, 22050 Hz, 立体声", "128 kBit/s, 44100 Hz, 立体声", "320 kBit/s, 48000 Hz, 立体声",
  };
  ASSERT_EQ(convert.GetFormatCount(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(convert.GetFormatName(i), expected[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(convert.GetFormatName(6), "");
  EXPECT_EQ(convert.GetFormatName(-1), "");
}

TEST_F(Catalogue, UnopenablePropertyBagIsLeftOutAndUnreadableNameKeptEmpty) {
  MonikerScript noBag = Compressor("nobag", u"PCM", OneOutputCompressor({Mp3Capability(8000, 1, 8)}));
  // Makes the moniker's property bag impossible to open; the name "PCM" is therefore never read.
  noBag.storage = false;
  ScriptedCompressors compressors(m_log, {noBag, Compressor("noname", std::nullopt, OneOutputCompressor({})),
                                          Compressor("gsm", u"GSM 6.10", OneOutputCompressor({}))});
  AudioConvert convert;
  EXPECT_EQ(convert.GetCodecCount(), 2);
  // Positions close up over the entry left out: the second moniker becomes codec 0 and the third
  // codec 1.
  EXPECT_EQ(convert.GetCodecName(0), "");
  EXPECT_EQ(convert.GetCodecName(1), "GSM 6.10");
  // The one left out was never bound for its formats.
  EXPECT_TRUE(m_log->Starting("bind:nobag").empty());
  EXPECT_EQ(m_log->Starting("bind:noname").size(), 1u);
}

TEST_F(Catalogue, CompressorsWithoutUsableFormatsStayWithNone) {
  // Each variant starts from a compressor that works and breaks a single step, so a missing format
  // can be put down to that step.
  CompressorScript unbindable = Mp3Compressor();
  unbindable.bindResult = REGDB_E_CLASSNOTREG;
  CompressorScript noPins = Mp3Compressor();
  noPins.enumPinsResult = E_FAIL;
  CompressorScript noCount = Mp3Compressor();
  noCount.pins[1].countResult = E_FAIL;
  // The failure sits between two good capabilities to show that reading goes on after it: the
  // third becomes format 1, without a gap.
  CompressorScript oneFails = OneOutputCompressor(
      {Mp3Capability(8000, 1, 8), CapabilityScript{E_OUTOFMEMORY, 0, 0, 0}, Mp3Capability(48000, 2, 320)});
  // A pin whose capability record is larger than ours, written in full.
  CompressorScript largeRecord = Mp3Compressor();
  // The buffer for a record must be as large as the pin says; one of
  // sizeof(AUDIO_STREAM_CONFIG_CAPS) would be written past its end.
  largeRecord.pins[1].capabilitySize = 4096;

  struct Case {
    const char* what;
    CompressorScript compressor;
    std::vector<std::string> formats;
  };
  const Case cases[] = {
      {"cannot be bound", unbindable, {}},
      {"pins cannot be listed", noPins, {}},
      {"capabilities cannot be counted", noCount, {}},
      {"one capability fails", oneFails, {"8 kBit/s, 8000 Hz, 单声道", "320 kBit/s, 48000 Hz, 立体声"}},
      {"larger capability record", largeRecord, {"8 kBit/s, 8000 Hz, 单声道", "128 kBit/s, 44100 Hz, 立体声"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", c.compressor)});
    AudioConvert convert;
    // Trouble with the formats does not remove the codec from the list, so positions of other
    // codecs would not shift.
    EXPECT_EQ(convert.GetCodecCount(), 1);
    ASSERT_EQ(convert.GetFormatCount(), static_cast<int>(c.formats.size()));
    for (std::size_t i = 0; i < c.formats.size(); ++i)
      EXPECT_EQ(convert.GetFormatName(static_cast<int>(i)), c.formats[i]);
  }
}

TEST_F(Catalogue, FailedInstallationHidesTheCatalogue) {
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor())});
  AudioConvert convert;
  // Blocks the installation only after the constructor has built the catalogue, so the empty
  // answers below come from the failed preparation and not from a lack of compressors.
  ShareSystemFolder(true);
  EXPECT_EQ(convert.PrepareConverter(), 0);
  EXPECT_EQ(convert.GetCodecCount(), 0);
  EXPECT_EQ(convert.GetCodecName(0), "");
  EXPECT_EQ(convert.GetFormatCount(), 0);
  EXPECT_EQ(convert.GetFormatName(0), "");
  EXPECT_EQ(convert.CurrentCodecName(), "");
  // Here 0 is a position and not a failure: FindCodec looks in the catalogue whatever the
  // preparation gave.
  EXPECT_EQ(convert.FindCodec("MPEG Layer-3"), 0);

  // Once the module can be installed again, everything is there.
  ShareSystemFolder(false);
  // This call runs the preparation that now succeeds and sets the current name, so it has to come
  // before CurrentCodecName, which does not prepare anything itself.
  EXPECT_EQ(convert.GetCodecCount(), 1);
  EXPECT_EQ(convert.CurrentCodecName(), "MPEG Layer-3");
}

TEST_F(Catalogue, EveryOperationRunsThePreparationStep) {
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor())});
  AudioConvert convert;
  EXPECT_TRUE(Registrations().empty());
  // Each call counts here for the preparation step it runs, not for what it gives.
  static_cast<void>(convert.PrepareConverter());
  static_cast<void>(convert.GetCodecCount());
  convert.GetCodecName(0);
  static_cast<void>(convert.GetFormatCount());
  convert.GetFormatName(0);
  // Neither the source nor the index is usable, yet the call must still register: the preparation
  // comes before the arguments can end the conversion.
  static_cast<void>(convert.Convert(m_root / "missing.wav", m_root / "out.wav", -1));
  // Six operations, six registrations: the step is repeated on each call and not remembered from
  // the first.
  EXPECT_EQ(Registrations(), std::vector<std::string>(6, "ok"));
}

// The catalogue is built once: later operations neither list nor bind the
// compressors again, and the instance bound for the formats is let go.
TEST_F(Catalogue, IsBuiltOnceAndHoldsOnlyMonikersAndFormats) {
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor()),
                                          Compressor("gsm", u"GSM 6.10", OneOutputCompressor({}))});
  // Taken once the scripted compressors exist, so that only what AudioConvert holds is counted.
  LONG before = CUnknown::ObjectsAlive();
  {
    AudioConvert convert;
    // Two monikers and a pUnk for each of the two formats.
    EXPECT_EQ(CUnknown::ObjectsAlive(), before + 4);
    EXPECT_EQ(convert.GetCodecCount(), 2);
    EXPECT_GT(convert.GetFormatCount(), 0);
    convert.GetFormatName(1);
    // Checked after the operations above, so 2 means one opening per moniker while the catalogue
    // was built and none since.
    EXPECT_EQ(m_log->Starting("storage:").size(), 2u);
    EXPECT_EQ(m_log->Starting("bind:").size(), 2u);
    EXPECT_EQ(m_log->Count("bind:mp3#1"), 1);
  }
  // The inner block has ended the life of convert, which must have released its monikers and
  // formats by now.
  EXPECT_EQ(CUnknown::ObjectsAlive(), before);
}

}  // namespace
