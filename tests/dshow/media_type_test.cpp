// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/media_type.h"
#include "platform/com/CUnknown.h"
#include "platform/com/com_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Exercises creating, copying, deleting, reading and matching DirectShow media types. The tests
// build wave formats on the stack, turn them into media types with CreateAudioMediaType, then
// check the resulting fields or hand the types to the function under test. The small COM object
// below goes into pUnk, so that the count of live objects shows when the last reference to it is
// gone.
class CHeld final : public CUnknown, public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return CUnknown::QueryInterfaces<CHeld, IUnknown>(this, riid, ppv);
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
};

WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX wfx{WAVE_FORMAT_PCM, channels, rate, 0, static_cast<WORD>(channels * bits / 8), bits, 0};
  // Set after the initialiser because it needs the block align: stereo 16 bits at 44100 gives 4 *
  // 44100 = 176400.
  wfx.nAvgBytesPerSec = wfx.nBlockAlign * rate;
  return wfx;
}

TEST(MediaType, DeleteFreesTheFormatReleasesTheObjectAndTheStructure) {
  LONG before = CUnknown::ObjectsAlive();
  WAVEFORMATEX wfx = Pcm(2, 44100, 16);
  // Comes from the COM task allocator because DeleteMediaType frees the structure itself as well
  // as what it points to.
  AM_MEDIA_TYPE* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  ASSERT_EQ(CreateAudioMediaType(&wfx, pmt, TRUE), S_OK);
  // The type takes over the new object's first reference, so the test never releases it directly.
  pmt->pUnk = new CHeld;
  AM_MEDIA_TYPE* copy = CreateMediaType(pmt);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pbFormat, pmt->pbFormat) << "the copy is deep";
  EXPECT_EQ(std::memcmp(copy->pbFormat, pmt->pbFormat, pmt->cbFormat), 0);
  // Still one object: copying adds a reference and does not clone what pUnk points to.
  EXPECT_EQ(CUnknown::ObjectsAlive(), before + 1);
  DeleteMediaType(pmt);
  EXPECT_EQ(CUnknown::ObjectsAlive(), before + 1) << "the copy holds its own reference";
  DeleteMediaType(copy);
  EXPECT_EQ(CUnknown::ObjectsAlive(), before);
  DeleteMediaType(nullptr);
}

TEST(MediaType, AudioTypesTakeTheirSubtypeFromTheFormat) {
  WAVEFORMATEX pcm = Pcm(1, 8000, 8);
  MPEGLAYER3WAVEFORMAT mp3{};
  // The 18 bytes of WAVEFORMATEX plus 12 extra make the 30 expected below.
  mp3.wfx = {WAVE_FORMAT_MPEGLAYER3, 2, 44100, 16000, 1, 0, MPEGLAYER3_WFX_EXTRA_BYTES};
  mp3.wID = MPEGLAYER3_ID_MPEG;
  mp3.nBlockSize = 417;
  mp3.nFramesPerBlock = 1;
  WAVEFORMATEXTENSIBLE floats{};
  // Block align 8 is 2 * 32 / 8, 384000 is 48000 * 8, and 18 + 22 extra bytes make 40.
  floats.Format = {WAVE_FORMAT_EXTENSIBLE, 2, 48000, 384000, 8, 32, 22};
  floats.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
  struct Case {
    const char* what;
    const WAVEFORMATEX* format;
    GUID subtype;
    ULONG formatBytes;
  } cases[] = {
      {"PCM", &pcm, MEDIASUBTYPE_PCM, 18},
      {"MP3", &mp3.wfx, MEDIASUBTYPE_MP3, 30},
      {"extensible float", &floats.Format, MEDIASUBTYPE_IEEE_FLOAT, 40},
  };
  for (const Case& c : cases) {
    CMediaType mt;
    ASSERT_EQ(CreateAudioMediaType(c.format, &mt, TRUE), S_OK) << c.what;
    EXPECT_EQ(mt.majortype, MEDIATYPE_Audio) << c.what;
    EXPECT_EQ(mt.subtype, c.subtype) << c.what;
    EXPECT_EQ(mt.formattype, FORMAT_WaveFormatEx) << c.what;
    EXPECT_EQ(mt.cbFormat, c.formatBytes) << c.what;
    EXPECT_EQ(mt.lSampleSize, c.format->nBlockAlign) << c.what;
    ASSERT_NE(mt.WaveFormat(), nullptr) << c.what;
  }
}

TEST(MediaType, WaveFormatOfRefusesBlocksThatDoNotHoldTheirFormat) {
  CMediaType mt;
  WAVEFORMATEX wfx = Pcm(2, 22050, 16);
  CreateAudioMediaType(&wfx, &mt, TRUE);
  EXPECT_NE(WaveFormatOf(mt), nullptr);
  reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat)->cbSize = 4;  // claims bytes the block lacks
  EXPECT_EQ(WaveFormatOf(mt), nullptr);
  // Sixteen bytes end just before cbSize, so the block no longer holds even a plain WAVEFORMATEX
  // of 18.
  mt.SetFormat(mt.pbFormat, 16);
  EXPECT_EQ(WaveFormatOf(mt), nullptr);
  CMediaType stream(MEDIATYPE_Stream);
  EXPECT_EQ(WaveFormatOf(stream), nullptr);
}

TEST(MediaType, PartialTypesMatchAsPatterns) {
  CMediaType pcm;
  WAVEFORMATEX wfx = Pcm(2, 44100, 16);
  CreateAudioMediaType(&wfx, &pcm, TRUE);
  CMediaType anyAudio(MEDIATYPE_Audio);
  CMediaType anyStream(MEDIATYPE_Stream);
  CMediaType anything;
  CMediaType otherRate;
  // Differs from pcm only in the rate and the byte rate derived from it, so only the format bytes
  // tell the two apart.
  WAVEFORMATEX other = Pcm(2, 48000, 16);
  CreateAudioMediaType(&other, &otherRate, TRUE);
  struct Case {
    const char* what;
    const CMediaType& pattern;
    bool matches;
  } cases[] = {
      {"null type", anything, true}, {"major only", anyAudio, true},           {"other major", anyStream, false},
      {"itself", pcm, true},         {"other format bytes", otherRate, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pattern.MatchesPartial(pcm), c.matches) << c.what;
  EXPECT_TRUE(anyAudio.IsPartiallySpecified());
  EXPECT_FALSE(pcm.IsPartiallySpecified());
}

}  // namespace
