// SPDX-License-Identifier: GPL-3.0-or-later
// Whole conversions through the Filter Graph Manager, built as the
// converter builds them: WavDest, the "MPEG Layer-3" compressor from the
// audio compressor category, the WAVE Parser and the File Writer, then
// RenderFile of the source, the output format, Run and the wait.
#include "FfmpegTestSupport.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_type.h"
#include "platform/dshow/system_filters.h"
#include "platform/win32/win32_text.h"
#include "wavdest/wavdest_uuids.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

namespace {

constexpr double kSeconds = 1.5;

struct Outcome {
  HRESULT render = E_FAIL;
  LONG event = 0;  // the code the run ended with; 0 when it did not run
};

class GraphConversion : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    RegisterSystemFilters();
    ASSERT_EQ(CoRegisterInprocServer(CLSID_WavDest, WAVDEST_MODULE_FILE), S_OK);
  }
  void TearDown() override { CoUninitialize(); }

  // The compressor's moniker from the category, by its friendly name.
  ComPtr<IMoniker> CompressorMoniker(const std::u16string& wanted) {
    ComPtr<ICreateDevEnum> devices;
    EXPECT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                               devices.ReleaseAndGetVoidAddress()),
              S_OK);
    ComPtr<IEnumMoniker> monikers;
    EXPECT_EQ(devices->CreateClassEnumerator(CLSID_AudioCompressorCategory, monikers.ReleaseAndGetAddressOf(), 0),
              S_OK);
    IMoniker* moniker = nullptr;
    while (monikers && monikers->Next(1, &moniker, nullptr) == S_OK) {
      ComPtr<IMoniker> held = ComPtr<IMoniker>::Attach(moniker);
      ComPtr<IPropertyBag> bag;
      if (FAILED(held->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()))) continue;
      VARIANT name;
      VariantInit(&name);
      const bool match = SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR &&
                         std::u16string(name.bstrVal) == wanted;
      VariantClear(&name);
      if (match) return held;
    }
    return nullptr;
  }

  ComPtr<IBaseFilter> Add(IGraphBuilder* graph, ComPtr<IBaseFilter> filter, const char16_t* name) {
    EXPECT_TRUE(filter);
    if (filter) {
      EXPECT_TRUE(SUCCEEDED(graph->AddFilter(filter.Get(), name)));
    }
    return filter;
  }

  ComPtr<IBaseFilter> Create(REFCLSID clsid) {
    ComPtr<IBaseFilter> filter;
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.ReleaseAndGetVoidAddress()),
        S_OK);
    return filter;
  }

  // Converts `source` to `target` in the MP3 format with these values.
  Outcome Convert(const std::string& source, const std::string& target, DWORD rate, WORD channels, DWORD kbit) {
    return Convert(source, target, u"MPEG Layer-3",
                   [=](const WAVEFORMATEX& wfx) { return IsMp3At(wfx, rate, channels, kbit); });
  }

  // Converts `source` to `target` with the compressor named `compressor`
  // set to its first format that `wanted` picks.
  Outcome Convert(const std::string& source, const std::string& target, const std::u16string& compressor,
                  const std::function<bool(const WAVEFORMATEX&)>& wanted) {
    Outcome outcome;
    ComPtr<IGraphBuilder> graph = Build(source, target, compressor, wanted, outcome.render);
    if (graph) outcome.event = RunGraph(*graph.Get());
    return outcome;
  }

  // The graph of Convert, ready to run; null when RenderFile failed (its
  // result is in `render`).
  ComPtr<IGraphBuilder> Build(const std::string& source, const std::string& target, const std::u16string& compressor,
                              const std::function<bool(const WAVEFORMATEX&)>& wanted, HRESULT& render) {
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                               graph.ReleaseAndGetVoidAddress()),
              S_OK);
    Add(graph.Get(), Create(CLSID_WavDest), u"WavDest");
    ComPtr<IMoniker> moniker = CompressorMoniker(compressor);
    EXPECT_TRUE(moniker);
    ComPtr<IBaseFilter> codec;
    EXPECT_EQ(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, codec.ReleaseAndGetVoidAddress()), S_OK);
    Add(graph.Get(), codec, u"ACM Codec");
    Add(graph.Get(), Create(CLSID_WAVEParser), u"Parser");
    ComPtr<IBaseFilter> writer = Add(graph.Get(), Create(CLSID_FileWriter), u"File Writer");
    ComPtr<IFileSinkFilter> sink;
    EXPECT_EQ(writer.As(sink), S_OK);
    const std::u16string wideTarget = Utf8ToUtf16(target);
    sink->SetFileName(wideTarget.c_str(), nullptr);

    const std::u16string wideSource = Utf8ToUtf16(source);
    render = graph->RenderFile(wideSource.c_str(), nullptr);
    if (FAILED(render)) return nullptr;

    ComPtr<IEnumPins> pins;
    codec->EnumPins(pins.ReleaseAndGetAddressOf());
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
      ComPtr<IPin> held = ComPtr<IPin>::Attach(pin);
      ComPtr<IAMStreamConfig> config;
      if (FAILED(held.As(config))) continue;
      int count = 0, size = 0;
      config->GetNumberOfCapabilities(&count, &size);
      bool chosen = false;
      for (int i = 0; i < count && !chosen; ++i) {
        AM_MEDIA_TYPE* type = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps;
        if (config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
        if (wanted(*WaveFormatOf(*type))) {
          EXPECT_EQ(config->SetFormat(type), S_OK);
          chosen = true;
        }
        DeleteMediaType(type);
      }
      EXPECT_TRUE(chosen) << "no such format";
    }
    return graph;
  }

  // Runs `graph` to its end: the code it ended with, 0 when it did not.
  static LONG RunGraph(IGraphBuilder& graph) {
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    EXPECT_EQ(graph.QueryInterface(IID_IMediaControl, control.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(graph.QueryInterface(IID_IMediaEvent, events.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_EQ(control->Run(), S_OK);
    // A bound on the wait, so that a hang fails the test instead of
    // stopping the suite.
    LONG event = 0;
    for (int second = 0; second < 120 && event == 0; ++second) events->WaitForCompletion(1000, &event);
    control->Stop();
    return event;
  }

  static bool IsMp3At(const WAVEFORMATEX& wfx, DWORD rate, WORD channels, DWORD kbit) {
    return wfx.nSamplesPerSec == rate && wfx.nChannels == channels && wfx.nAvgBytesPerSec == kbit * 125;
  }

  TemporaryFolder folder;
};

struct SourceCase {
  const char* name;
  const char* file;
  std::vector<std::string> encode;
  int rate;
  int channels;
  bool withVideo;
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class GraphSources : public GraphConversion, public testing::WithParamInterface<SourceCase> {};

// Every fixture becomes MP3 in RIFF/WAVE at the chosen rate and channels,
// as long as its source within one MP3 frame, and sounds like it.
TEST_P(GraphSources, ConvertsToMp3InWave) {
  const SourceCase& c = GetParam();
  const std::string source = folder.Path(c.file);
  std::vector<std::string> args;
  if (c.withVideo) args = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:d=1.5"};
  args.insert(args.end(), {"-f", "lavfi", "-i", TestSignal(c.rate, c.channels, kSeconds)});
  args.insert(args.end(), c.encode.begin(), c.encode.end());
  ASSERT_TRUE(MakeWithFfmpeg(args, source));

  const struct {
    DWORD rate;
    WORD channels;
    DWORD kbit;
  } outputs[] = {{44100, 2, 128}, {22050, 1, 64}};
  for (const auto& out : outputs) {
    SCOPED_TRACE(testing::Message() << out.rate << " Hz, " << out.channels << " channels");
    const std::string target = folder.Path("out.wav");
    const Outcome outcome = Convert(source, target, out.rate, out.channels, out.kbit);
    ASSERT_TRUE(SUCCEEDED(outcome.render)) << std::hex << outcome.render;
    ASSERT_EQ(outcome.event, EC_COMPLETE);

    EXPECT_EQ(Probe(target, "format", "format_name"), "wav");
    EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3");
    EXPECT_EQ(Probe(target, "stream", "sample_rate"), std::to_string(out.rate));
    EXPECT_EQ(Probe(target, "stream", "channels"), std::to_string(out.channels));
    // The fact chunk holds the source's length at the output rate, exactly
    // (within the one sample that resampling rounds): far inside a frame.
    const std::vector<int16_t> reference = DecodeWithFfmpeg(source, static_cast<int>(out.rate), out.channels);
    const double sourceFrames =
        static_cast<double>(DecodeWithFfmpeg(source).size() / static_cast<std::size_t>(c.channels));
    const double expected = sourceFrames * out.rate / c.rate;
    EXPECT_NEAR(static_cast<double>(FactSamples(target)), expected, 1.0);
    // ffprobe takes the fact chunk, or where it does not trust it, reckons
    // by the bytes, which also hold the encoder's delay and the padding of
    // the last frame.
    const double frame = out.rate >= 32000 ? 1152.0 : 576.0;
    const double probed = std::atof(Probe(target, "stream", "duration").c_str()) * out.rate;
    const double delay = 1105;  // LAME's, as nCodecDelay gives it
    EXPECT_GE(probed, expected - 1);
    EXPECT_LE(probed, expected + delay + frame + 1);
    const std::vector<int16_t> decoded = DecodeWithFfmpeg(target);
    for (int channel = 0; channel < out.channels; ++channel)
      EXPECT_GE(BestCorrelation(reference, decoded, out.channels, channel, 3000), 0.9) << "channel " << channel;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, GraphSources,
    testing::Values(
        SourceCase{"WavU8Mono8000", "u8.wav", {"-c:a", "pcm_u8"}, 8000, 1, false},
        SourceCase{"WavS16Stereo48000", "s16.wav", {"-c:a", "pcm_s16le"}, 48000, 2, false},
        SourceCase{"WavU8Stereo11025", "u8s.wav", {"-c:a", "pcm_u8"}, 11025, 2, false},
        SourceCase{"WavS16Mono32000", "s16m.wav", {"-c:a", "pcm_s16le"}, 32000, 1, false},
        SourceCase{"WavWithExtraChunks",
                   "chunks.wav",
                   {"-c:a", "pcm_s16le", "-metadata", "title=Fixture", "-write_bext", "1"},
                   22050,
                   2,
                   false},
        SourceCase{"Mp3", "tone.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, false},
        SourceCase{"OggVorbis", "tone.ogg", {"-c:a", "libvorbis"}, 44100, 2, false},
        SourceCase{"Flac", "tone.flac", {"-c:a", "flac"}, 32000, 1, false},
        SourceCase{"AacInM4a", "tone.m4a", {"-c:a", "aac", "-b:a", "128k"}, 44100, 2, false},
        SourceCase{"AviWithVideo", "clip.avi", {"-c:v", "mpeg4", "-c:a", "pcm_s16le"}, 22050, 2, true},
        SourceCase{
            "MpegProgramStreamMp2", "clip.mpg", {"-c:v", "mpeg1video", "-c:a", "mp2", "-f", "mpeg"}, 44100, 2, true},
        SourceCase{"WmaInAsf", "tone.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 44100, 2, false}),
    [](const testing::TestParamInfo<SourceCase>& test) { return std::string(test.param.name); });

// The category lists the compressors in their order, each with its
// friendly name, and binds a new filter with output formats for each.
TEST_F(GraphConversion, CategoryListsTheCompressorsInOrder) {
  ComPtr<ICreateDevEnum> devices;
  ASSERT_EQ(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                             devices.ReleaseAndGetVoidAddress()),
            S_OK);
  ComPtr<IEnumMoniker> monikers;
  ASSERT_EQ(devices->CreateClassEnumerator(CLSID_AudioCompressorCategory, monikers.ReleaseAndGetAddressOf(), 0), S_OK);
  std::vector<std::u16string> names;
  IMoniker* moniker = nullptr;
  while (monikers->Next(1, &moniker, nullptr) == S_OK) {
    ComPtr<IMoniker> held = ComPtr<IMoniker>::Attach(moniker);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(held->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()), S_OK);
    VARIANT name;
    VariantInit(&name);
    ASSERT_EQ(bag->Read(u"FriendlyName", &name, nullptr), S_OK);
    ASSERT_EQ(name.vt, VT_BSTR);
    names.emplace_back(name.bstrVal);
    VariantClear(&name);
    ComPtr<IBaseFilter> first, second;
    ASSERT_EQ(held->BindToObject(nullptr, nullptr, IID_IBaseFilter, first.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(held->BindToObject(nullptr, nullptr, IID_IBaseFilter, second.ReleaseAndGetVoidAddress()), S_OK);
    EXPECT_NE(first.Get(), second.Get()) << "a new instance for each binding";
  }
  EXPECT_EQ(names, (std::vector<std::u16string>{u"MPEG Layer-3", u"IMA ADPCM", u"ADPCM", u"GSM 6.10", u"CCITT A-Law",
                                                u"CCITT u-Law", u"PCM"}));
}

struct KindCase {
  const char16_t* compressor;
  const char* codec;  // as ffprobe names it
  DWORD rate;
  WORD channels;
  double minCorrelation;
};

// Every compressor of the category converts through the graph into a WAVE
// file that ffprobe reads as its codec, with a fact chunk for the
// compressed ones.
TEST_F(GraphConversion, EveryCompressorConverts) {
  const std::string source = folder.Path("tone.ogg");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, kSeconds), "-c:a", "libvorbis"}, source));
  const KindCase cases[] = {
      {u"IMA ADPCM", "adpcm_ima_wav", 22050, 2, 0.9}, {u"ADPCM", "adpcm_ms", 44100, 1, 0.9},
      {u"GSM 6.10", "gsm_ms", 8000, 1, 0.5},          {u"CCITT A-Law", "pcm_alaw", 8000, 1, 0.95},
      {u"CCITT u-Law", "pcm_mulaw", 11025, 2, 0.95},  {u"PCM", "pcm_s16le", 16000, 2, 0.95},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.compressor));
    const std::string target = folder.Path("out.wav");
    const Outcome outcome = Convert(source, target, c.compressor, [&](const WAVEFORMATEX& wfx) {
      return wfx.nSamplesPerSec == c.rate && wfx.nChannels == c.channels &&
             (wfx.wFormatTag != 1 || wfx.wBitsPerSample == 16);
    });
    ASSERT_TRUE(SUCCEEDED(outcome.render)) << std::hex << outcome.render;
    ASSERT_EQ(outcome.event, EC_COMPLETE);
    EXPECT_EQ(Probe(target, "stream", "codec_name"), c.codec);
    EXPECT_EQ(Probe(target, "stream", "sample_rate"), std::to_string(c.rate));
    EXPECT_EQ(Probe(target, "stream", "channels"), std::to_string(c.channels));
    const double expected = static_cast<double>(DecodeWithFfmpeg(source).size() / 2) * c.rate / 44100;
    if (std::string(c.codec) != "pcm_s16le") {
      EXPECT_NEAR(static_cast<double>(FactSamples(target)), expected, 1.0);
    }
    const std::vector<int16_t> reference = DecodeWithFfmpeg(source, static_cast<int>(c.rate), c.channels);
    const std::vector<int16_t> decoded = DecodeWithFfmpeg(target);
    EXPECT_GE(BestCorrelation(reference, decoded, c.channels, 0, 3000), c.minCorrelation);
  }
}

// Bad input ends cleanly: RenderFile fails, or the run ends with
// EC_ERRORABORT; never a hang.
TEST_F(GraphConversion, BadSourcesFailCleanly) {
  const std::string mp3 = folder.Path("whole.mp3");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 1), "-c:a", "libmp3lame"}, mp3));
  const std::vector<uint8_t> whole = ReadFile(mp3);
  std::vector<uint8_t> noise(64 * 1024);
  std::mt19937 random(11);
  for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
  WriteFile(folder.Path("empty.mp3"), {});
  WriteFile(folder.Path("noise.mp3"), noise);
  WriteFile(folder.Path("noise.wav"), noise);
  WriteFile(folder.Path("cut.mp3"), std::vector<uint8_t>(whole.begin(), whole.begin() + 300));
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:d=1", "-c:v", "mpeg4"},
                             folder.Path("silent.mp4")));
  for (const char* name : {"empty.mp3", "noise.mp3", "noise.wav", "cut.mp3", "silent.mp4", "absent.ogg"}) {
    const Outcome outcome = Convert(folder.Path(name), folder.Path("out.wav"), 44100, 2, 128);
    EXPECT_TRUE(FAILED(outcome.render) || outcome.event == EC_ERRORABORT)
        << name << ": " << std::hex << outcome.render << " " << outcome.event;
  }
}

TEST_F(GraphConversion, UnwritableTargetAbortsTheRun) {
  const std::string source = folder.Path("tone.ogg");
  ASSERT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(44100, 2, 1), "-c:a", "libvorbis"}, source));
  const Outcome outcome = Convert(source, folder.Path("no-such-folder/out.wav"), 44100, 2, 128);
  ASSERT_TRUE(SUCCEEDED(outcome.render));
  EXPECT_EQ(outcome.event, EC_ERRORABORT);
}

// The graph tells the source's length from before the run, and while it
// runs how far it has read, asked from another thread as a window would;
// the position never goes back and ends at the length.
TEST_F(GraphConversion, SeekingTellsTheLengthAndHowFarTheRunHasCome) {
  const struct {
    const char* file;
    std::vector<std::string> encode;
    double slack;  // seconds by which the container's length may differ
  } cases[] = {
      {"tone.wav", {"-c:a", "pcm_s16le"}, 0.0},   // the WAVE Parser's stream
      {"tone.ogg", {"-c:a", "libvorbis"}, 0.05},  // the FFmpeg source's
  };
  constexpr double kLength = 4.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source = folder.Path(c.file);
    std::vector<std::string> args = {"-f", "lavfi", "-i", TestSignal(44100, 2, kLength)};
    args.insert(args.end(), c.encode.begin(), c.encode.end());
    ASSERT_TRUE(MakeWithFfmpeg(args, source));
    HRESULT render = E_FAIL;
    ComPtr<IGraphBuilder> graph = Build(
        source, folder.Path("out.wav"), u"MPEG Layer-3",
        [](const WAVEFORMATEX& wfx) { return IsMp3At(wfx, 44100, 2, 128); }, render);
    ASSERT_TRUE(graph) << std::hex << render;
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(graph.As(seeking), S_OK);
    LONGLONG duration = 0, position = -1;
    ASSERT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_NEAR(static_cast<double>(duration) / UNITS, kLength, c.slack + 1e-7);
    ASSERT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    EXPECT_EQ(position, 0);

    std::atomic<bool> running = true;
    std::vector<LONGLONG> seen;
    std::thread watcher([&] {
      while (running.load()) {
        LONGLONG now = 0;
        if (seeking->GetCurrentPosition(&now) == S_OK) seen.push_back(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    const LONG event = RunGraph(*graph.Get());
    running = false;
    watcher.join();
    ASSERT_EQ(event, EC_COMPLETE);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    ASSERT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    EXPECT_NEAR(static_cast<double>(position) / UNITS, kLength, c.slack + 1e-7);
  }
}

// Conversions on several threads at once, each with its own apartment and
// graph, as the converter's batch runs them: every one completes with the
// file it was given, whatever the others do. Under ThreadSanitizer this
// covers what the graphs share: the class registry, the WavDest module,
// FFmpeg's set-up and the compressors' format lists.
TEST_F(GraphConversion, GraphsOnSeveralThreadsConvertAtOnce) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> sources = {
      {"a.wav", {"-c:a", "pcm_s16le"}},
      {"b.ogg", {"-c:a", "libvorbis"}},
      {"c.mp3", {"-c:a", "libmp3lame"}},
      {"d.wav", {"-c:a", "pcm_u8"}},
  };
  for (const auto& [file, encode] : sources) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", TestSignal(44100, 2, 1.0)};
    args.insert(args.end(), encode.begin(), encode.end());
    ASSERT_TRUE(MakeWithFfmpeg(args, folder.Path(file)));
  }
  std::vector<LONG> events(sources.size(), 0);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sources.size(); ++i)
    threads.emplace_back([&, i] {
      if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
      {
        HRESULT render = E_FAIL;
        ComPtr<IGraphBuilder> graph = Build(
            folder.Path(sources[i].first), folder.Path("out" + std::to_string(i) + ".wav"), u"MPEG Layer-3",
            [](const WAVEFORMATEX& wfx) { return IsMp3At(wfx, 22050, 1, 64); }, render);
        if (graph) events[i] = RunGraph(*graph.Get());
      }
      CoUninitialize();
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(events, std::vector<LONG>(sources.size(), EC_COMPLETE));
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string target = folder.Path("out" + std::to_string(i) + ".wav");
    EXPECT_EQ(Probe(target, "stream", "codec_name"), "mp3") << target;
    EXPECT_NEAR(std::atof(Probe(target, "stream", "duration").c_str()), 1.0, 0.1) << target;
  }
}

}  // namespace
