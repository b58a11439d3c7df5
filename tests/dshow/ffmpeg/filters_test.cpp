// SPDX-License-Identifier: GPL-3.0-or-later
// The FFmpeg source and compressors as filters, connected pin to pin
// without a graph, and their registration.
#include "platform/dshow/ffmpeg/FfmpegFilters.h"

#include "CCollectingRenderer.h"
#include "FfmpegTestSupport.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"
#include "platform/win32/win32_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Fixture that gives each test its own single-threaded apartment with the FFmpeg filters
// registered, and compares the count of live COM objects before and after the test body. The smart
// pointers in a body are gone by TearDown, so a count that is still higher means a leaked
// reference or a pair of pins left connected.
class FfmpegFilters : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    RegisterFfmpegFilters();
    // Taken after registration, so that whatever registering keeps alive is part of the baseline
    // and not reported as a leak.
    m_alive = CUnknown::ObjectsAlive();
  }
  void TearDown() override {
    // Has to come before CoUninitialize, while the apartment the objects lived in still exists.
    EXPECT_EQ(CUnknown::ObjectsAlive(), m_alive) << "every object made was released";
    CoUninitialize();
  }

  // A failure is recorded without ending the test, and the pointer returned is then null; callers
  // that dereference it rely on the class being registered.
  ComPtr<IBaseFilter> Create(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
        S_OK);
    return filter;
  }

  // Returns the filter even when Load fails as `expected` says, so that a test can look at a
  // source that has no file.
  ComPtr<IBaseFilter> Source(const std::string& path, HRESULT expected = S_OK) {
    ComPtr<IBaseFilter> source = Create(CLSID_FfmpegSource);
    ComPtr<IFileSourceFilter> file;
    EXPECT_EQ(source.As(file), S_OK);
    const std::u16string name = Utf8ToUtf16(path);
    EXPECT_EQ(file->Load(name.c_str(), nullptr), expected);
    return source;
  }

  TemporaryFolder folder;
  LONG m_alive = 0;
};

// The pins in the order the filter enumerates them, each held by a reference of its own.
std::vector<ComPtr<IPin>> Pins(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> pinEnum;
  EXPECT_EQ(filter->EnumPins(pinEnum.ReleaseAndGetAddressOf()), S_OK);
  // Next hands over a reference with each pin; Attach takes it without adding another, where a
  // plain copy would leak one per pin.
  IPin* pin = nullptr;
  while (pinEnum->Next(1, &pin, nullptr) == S_OK) pins.push_back(ComPtr<IPin>::Attach(pin));
  return pins;
}

// The first pin with this direction, or null when the filter has none, as with a source whose file
// did not open.
ComPtr<IPin> PinOf(IBaseFilter* filter, PIN_DIRECTION direction) {
  for (ComPtr<IPin>& pin : Pins(filter)) {
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction) return pin;
  }
  return nullptr;
}

// The format interface sits on the output pin. Some tests keep only this pointer and let the
// filter's own go at the end of the statement, so a reference on the pin has to keep the
// compressor alive.
ComPtr<IAMStreamConfig> ConfigOf(IBaseFilter* compressor) {
  ComPtr<IAMStreamConfig> config;
  EXPECT_EQ(PinOf(compressor, PINDIR_OUTPUT).As(config), S_OK);
  return config;
}

// The capability of `config` with these values, as GetStreamCaps gives it.
AM_MEDIA_TYPE* Capability(IAMStreamConfig* config, DWORD rate, WORD channels, DWORD avgBytes) {
  // `avgBytes` is in bytes per second, so a rate in kbit/s is passed multiplied by 125.
  int count = 0, size = 0;
  config->GetNumberOfCapabilities(&count, &size);
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    AUDIO_STREAM_CONFIG_CAPS caps;
    if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
    const WAVEFORMATEX* wfx = WaveFormatOf(*type);
    // A match is handed to the caller, who must free it with DeleteMediaType; types that do not
    // match are freed here, and null means that none did.
    if (wfx->nSamplesPerSec == rate && wfx->nChannels == channels && wfx->nAvgBytesPerSec == avgBytes) return type;
    DeleteMediaType(type);
  }
  return nullptr;
}

// Takes any audio type, so the format on the connection is decided by the filter upstream.
ComPtr<CCollectingRenderer> Renderer() {
  return ComPtr<CCollectingRenderer>::Attach(
      CCollectingRenderer::Create([](const CMediaType& type) { return type.majortype == MEDIATYPE_Audio; }));
}

// Renderers first, sources last, as the graph does.
void RunAll(std::initializer_list<IBaseFilter*> downstreamFirst) {
  // The renderer has to be ready before the source starts to push samples. A failed ASSERT leaves
  // only this helper: the test itself goes on to its wait for the end of the stream.
  for (IBaseFilter* filter : downstreamFirst) ASSERT_EQ(filter->Run(0), S_OK);
}
// Called once the renderer has seen the end of the stream, when the source has nothing left to
// deliver.
void StopAll(std::initializer_list<IBaseFilter*> upstreamFirst) {
  for (IBaseFilter* filter : upstreamFirst) filter->Stop();
}
// Connected pins hold references on each other; outside a graph nobody
// else breaks them.
void DisconnectAll(std::initializer_list<IBaseFilter*> filters) {
  // Disconnect lets go of one side only, so the filters at both ends must be in the list. They
  // must be stopped first, and without this step the object count in TearDown would not return to
  // its start.
  for (IBaseFilter* filter : filters)
    for (ComPtr<IPin>& pin : Pins(filter)) pin->Disconnect();
}

// Holds the registered classes against the table of kinds: same class id, one input and one output
// pin, and as many capabilities as the kind has output formats.
TEST_F(FfmpegFilters, EveryAvailableCompressorIsACreatableClass) {
  for (const FfmpegCompressorKind* kind : AvailableFfmpegCompressorKinds()) {
    ComPtr<IBaseFilter> compressor = Create(kind->clsid);
    ASSERT_TRUE(compressor) << kind->friendlyName;
    CLSID clsid;
    compressor->GetClassID(&clsid);
    EXPECT_EQ(clsid, kind->clsid);
    EXPECT_EQ(Pins(compressor.Get()).size(), 2u);
    ComPtr<IAMStreamConfig> config = ConfigOf(compressor.Get());
    int count = 0, size = 0;
    ASSERT_EQ(config->GetNumberOfCapabilities(&count, &size), S_OK);
    EXPECT_EQ(static_cast<size_t>(count), FfmpegOutputFormats(*kind).size());
    EXPECT_EQ(size, static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)));
    // Formats are chosen on the output only; the input pin must not offer the interface.
    ComPtr<IAMStreamConfig> onInput;
    EXPECT_EQ(PinOf(compressor.Get(), PINDIR_INPUT).As(onInput), E_NOINTERFACE);
  }
}

TEST_F(FfmpegFilters, StreamCapsDescribeEachFormat) {
  const FfmpegCompressorKind& kind = *FindFfmpegCompressorKind("MPEG Layer-3");
  ComPtr<IAMStreamConfig> config = ConfigOf(Create(kind.clsid).Get());
  const std::vector<CWaveFormatBlock>& formats = FfmpegOutputFormats(kind);
  for (size_t i = 0; i < formats.size(); ++i) {
    AM_MEDIA_TYPE* type = nullptr;
    AUDIO_STREAM_CONFIG_CAPS caps;
    ASSERT_EQ(config->GetStreamCaps(static_cast<int>(i), &type, reinterpret_cast<BYTE*>(&caps)), S_OK);
    EXPECT_EQ(type->majortype, MEDIATYPE_Audio);
    EXPECT_EQ(type->subtype, MEDIASUBTYPE_MP3);
    EXPECT_EQ(type->formattype, FORMAT_WaveFormatEx);
    // Checked first because the comparison below reads cbFormat bytes, and it covers the MP3
    // fields after the WAVEFORMATEX part too.
    ASSERT_EQ(type->cbFormat, sizeof(MPEGLAYER3WAVEFORMAT));
    EXPECT_EQ(std::memcmp(type->pbFormat, formats[i].Bytes().data(), type->cbFormat), 0);
    const WAVEFORMATEX h = formats[i].Header();
    EXPECT_EQ(caps.guid, MEDIATYPE_Audio);
    // Each capability is one fixed format and not a range, so minimum and maximum are equal.
    EXPECT_EQ(caps.MinimumChannels, h.nChannels);
    EXPECT_EQ(caps.MaximumChannels, h.nChannels);
    EXPECT_EQ(caps.MinimumSampleFrequency, h.nSamplesPerSec);
    EXPECT_EQ(caps.MaximumSampleFrequency, h.nSamplesPerSec);
    DeleteMediaType(type);
  }
  // Starts as a non-null dummy, so that the null check below proves that GetStreamCaps cleared it.
  // An index one past the end is the normal end of the list, S_FALSE, while a negative one is an
  // error.
  AM_MEDIA_TYPE* type = reinterpret_cast<AM_MEDIA_TYPE*>(1);
  AUDIO_STREAM_CONFIG_CAPS caps;
  EXPECT_EQ(config->GetStreamCaps(static_cast<int>(formats.size()), &type, reinterpret_cast<BYTE*>(&caps)), S_FALSE);
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(config->GetStreamCaps(-1, &type, reinterpret_cast<BYTE*>(&caps)), E_INVALIDARG);
  EXPECT_EQ(config->GetStreamCaps(0, nullptr, reinterpret_cast<BYTE*>(&caps)), E_POINTER);
}

TEST_F(FfmpegFilters, SetFormatTakesOnlyListedFormats) {
  ComPtr<IAMStreamConfig> config = ConfigOf(Create(FindFfmpegCompressorKind("MPEG Layer-3")->clsid).Get());
  // 96 kbit/s is 96 * 125 = 12000 bytes per second.
  AM_MEDIA_TYPE* chosen = Capability(config.Get(), 32000, 1, 96 * 125);
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(config->SetFormat(chosen), S_OK);
  // GetFormat gives a copy that the caller frees, separate from `chosen`.
  AM_MEDIA_TYPE* current = nullptr;
  ASSERT_EQ(config->GetFormat(&current), S_OK);
  EXPECT_TRUE(CMediaType(*current) == *chosen);
  DeleteMediaType(current);

  // Same record with a bit rate no capability has.
  CMediaType odd(*chosen);
  reinterpret_cast<WAVEFORMATEX*>(odd.pbFormat)->nAvgBytesPerSec = 12345;
  EXPECT_EQ(config->SetFormat(&odd), VFW_E_INVALIDMEDIATYPE);
  // The format block is still a listed one; only the major type differs, so that alone must be
  // enough for a refusal.
  CMediaType notAudio(*chosen);
  notAudio.majortype = MEDIATYPE_Stream;
  EXPECT_EQ(config->SetFormat(&notAudio), VFW_E_INVALIDMEDIATYPE);
  EXPECT_EQ(config->SetFormat(nullptr), E_POINTER);
  DeleteMediaType(chosen);
}

TEST_F(FfmpegFilters, CompressorInputTakesPcmOnly) {
  ComPtr<IBaseFilter> compressor = Create(FindFfmpegCompressorKind("MPEG Layer-3")->clsid);
  ComPtr<IPin> input = PinOf(compressor.Get(), PINDIR_INPUT);
  for (const auto& [tag, bits, accepted] :
       {std::tuple{WAVE_FORMAT_PCM, 16, true}, std::tuple{WAVE_FORMAT_PCM, 8, true},
        std::tuple{WAVE_FORMAT_IEEE_FLOAT, 32, true}, std::tuple{WAVE_FORMAT_MPEGLAYER3, 0, false},
        std::tuple{WAVE_FORMAT_ALAW, 8, false}}) {
    // Two channels: 16 bits give a block of 2 * 16 / 8 = 4 bytes and 88200 bytes per second; the
    // MP3 entry with 0 bits gives 0 for both. A-law has the same sizes as 8-bit PCM, so only the
    // tag can tell them apart.
    const WORD block = static_cast<WORD>(2 * bits / 8);
    const WAVEFORMATEX wfx{tag, 2, 22050, 22050u * block, block, static_cast<WORD>(bits), 0};
    AM_MEDIA_TYPE type;
    ASSERT_EQ(CreateAudioMediaType(&wfx, &type, TRUE), S_OK);
    EXPECT_EQ(input->QueryAccept(&type) == S_OK, accepted) << tag << "/" << bits;
    FreeMediaType(type);
  }
}

TEST_F(FfmpegFilters, SourceOffersTheDecodedPcm) {
  const std::string path = folder.Path("tone.ogg");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(48000, 1, 1), "-c:a", "libvorbis"}, path));
  ComPtr<IBaseFilter> source = Source(path);
  ASSERT_EQ(Pins(source.Get()).size(), 1u);
  ComPtr<IPin> out = PinOf(source.Get(), PINDIR_OUTPUT);
  ASSERT_TRUE(out);
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(out->EnumMediaTypes(types.ReleaseAndGetAddressOf()), S_OK);
  AM_MEDIA_TYPE* type = nullptr;
  ASSERT_EQ(types->Next(1, &type, nullptr), S_OK);
  EXPECT_EQ(type->subtype, MEDIASUBTYPE_PCM);
  // Points into the block of `type`, so the checks come before DeleteMediaType.
  const WAVEFORMATEX* wfx = WaveFormatOf(*type);
  ASSERT_NE(wfx, nullptr);
  EXPECT_EQ(wfx->nSamplesPerSec, 48000u);
  EXPECT_EQ(wfx->nChannels, 1);
  EXPECT_EQ(wfx->wBitsPerSample, 16);
  DeleteMediaType(type);
  // The decoded format is the only one offered.
  EXPECT_EQ(types->Next(1, &type, nullptr), S_FALSE);

  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(source.As(file), S_OK);
  LPOLESTR name = nullptr;
  AM_MEDIA_TYPE current;
  ASSERT_EQ(file->GetCurFile(&name, &current), S_OK);
  EXPECT_EQ(Utf16ToUtf8(name), path);
  EXPECT_EQ(current.subtype, MEDIASUBTYPE_PCM);
  // Name and format block both belong to the caller. `current` itself is on the stack, so
  // FreeMediaType releases just its contents, where DeleteMediaType would free the struct too.
  CoTaskMemFree(name);
  FreeMediaType(current);
  const std::u16string again = Utf8ToUtf16(path);
  EXPECT_EQ(file->Load(again.c_str(), nullptr), E_UNEXPECTED) << "one file per source";
}

TEST_F(FfmpegFilters, SourceThatCannotOpenHasNoPins) {
  // Load passes on the Win32 error as an HRESULT, and the source stays usable as an object without
  // pins or a current file.
  ComPtr<IBaseFilter> source = Source(folder.Path("absent.flac"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_TRUE(Pins(source.Get()).empty());
  ComPtr<IFileSourceFilter> file;
  ASSERT_EQ(source.As(file), S_OK);
  LPOLESTR name = nullptr;
  EXPECT_TRUE(FAILED(file->GetCurFile(&name, nullptr)));
}

// Source, MP3 compressor and a renderer, pin to pin: the compressor's
// output is the chosen format, its samples follow each other in time and
// the last one ends at the exact length of the stream at the output rate.
TEST_F(FfmpegFilters, SourceThroughCompressorDeliversTheChosenFormat) {
  const std::string path = folder.Path("tone.m4a");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 2), "-c:a", "aac"}, path));
  ComPtr<IBaseFilter> source = Source(path);
  ComPtr<IBaseFilter> compressor = Create(FindFfmpegCompressorKind("MPEG Layer-3")->clsid);
  ComPtr<CCollectingRenderer> renderer = Renderer();
  ComPtr<IAMStreamConfig> config = ConfigOf(compressor.Get());

  // The null type leaves the choice of format to the two pins.
  ASSERT_EQ(PinOf(source.Get(), PINDIR_OUTPUT)->Connect(PinOf(compressor.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
  ComPtr<IPin> compressed = PinOf(compressor.Get(), PINDIR_OUTPUT);
  ASSERT_EQ(compressed->Connect(PinOf(renderer.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
  // Connected with the first format; choosing another reconnects.
  AM_MEDIA_TYPE* chosen = Capability(config.Get(), 22050, 1, 64 * 125);
  ASSERT_NE(chosen, nullptr);
  ASSERT_EQ(config->SetFormat(chosen), S_OK);
  AM_MEDIA_TYPE connected;
  // Read at the renderer's end, to show that the new format reached the filter downstream and not
  // just the compressor.
  ASSERT_EQ(PinOf(renderer.Get(), PINDIR_INPUT)->ConnectionMediaType(&connected), S_OK);
  EXPECT_TRUE(CMediaType(connected) == *chosen);
  FreeMediaType(connected);
  DeleteMediaType(chosen);

  RunAll({renderer.Get(), compressor.Get(), source.Get()});
  ASSERT_TRUE(renderer->WaitForEndOfStream(30000));
  // The filters are still in the running state after the end of the stream. The format is a listed
  // one, so the refusal is due to the state and not to the value.
  AM_MEDIA_TYPE* running = Capability(config.Get(), 44100, 2, 128 * 125);
  EXPECT_EQ(config->SetFormat(running), VFW_E_NOT_STOPPED);
  DeleteMediaType(running);
  StopAll({source.Get(), compressor.Get(), renderer.Get()});
  DisconnectAll({source.Get(), compressor.Get(), renderer.Get()});

  const std::vector<CCollectingRenderer::Sample> samples = renderer->Samples();
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples.front().start, 0);
  for (size_t i = 1; i < samples.size(); ++i) EXPECT_EQ(samples[i].start, samples[i - 1].stop);
  // Times are in units of 100 ns, and adding half of UNITS rounds to the nearest frame: a stop of
  // 20000000 gives 20000000 * 22050 / 10000000 = 44100.
  const LONGLONG frames = (samples.back().stop * 22050 + UNITS / 2) / UNITS;

  const std::string mp3 = folder.Path("out.mp3");
  // MP3 frames need no container, so the samples' bytes joined together can be probed and decoded
  // as a file.
  WriteFile(mp3, renderer->Bytes());
  EXPECT_EQ(Probe(mp3, "stream", "sample_rate"), "22050");
  EXPECT_EQ(Probe(mp3, "stream", "channels"), "1");
  // What the source decoded, resampled: AAC's 2 s at 44.1 kHz.
  const std::vector<int16_t> sourcePcm = DecodeWithFfmpeg(path);
  // The first division by 2 turns stereo values into frames, the second goes from 44100 to 22050
  // Hz: 176400 values are 88200 frames, or 44100 at the output. One frame is left for rounding.
  EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(sourcePcm.size() / 2) / 2, 1);
  const std::vector<int16_t> decoded = DecodeWithFfmpeg(mp3);
  const std::vector<int16_t> reference = DecodeWithFfmpeg(path, 22050, 1);
  // MP3 is lossy and shifts the signal by the encoder's delay, so likeness to the source at the
  // same rate and channel count is measured, not equality.
  EXPECT_GE(BestCorrelation(reference, decoded, 1, 0, 3000), 0.9);
}

// A second run reads the file again from its start.
TEST_F(FfmpegFilters, SourceRunsAgainFromTheStart) {
  const std::string path = folder.Path("tone.flac");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(16000, 1, 1), "-c:a", "flac"}, path));
  ComPtr<IBaseFilter> source = Source(path);
  ComPtr<CCollectingRenderer> renderer = Renderer();
  ASSERT_EQ(PinOf(source.Get(), PINDIR_OUTPUT)->Connect(PinOf(renderer.Get(), PINDIR_INPUT).Get(), nullptr), S_OK);
  std::vector<BYTE> first;
  // The pins stay connected between the runs; only Run and Stop are repeated.
  for (int run = 0; run < 2; ++run) {
    RunAll({renderer.Get(), source.Get()});
    ASSERT_TRUE(renderer->WaitForEndOfStream(30000)) << "run " << run;
    StopAll({source.Get(), renderer.Get()});
    if (run == 0) first = renderer->Bytes();
  }
  DisconnectAll({source.Get(), renderer.Get()});
  // One second of 16-bit mono at 16000 Hz, exact because FLAC is lossless. The second comparison
  // also needs the renderer to drop the first run's bytes when it runs again, or it would hold
  // both.
  EXPECT_EQ(first.size(), 16000u * 2);
  EXPECT_EQ(renderer->Bytes(), first);
}

}  // namespace
