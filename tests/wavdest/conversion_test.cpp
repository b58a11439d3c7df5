// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavDestFixture.h"
#include "WaveCheck.h"

#include "platform/dshow/riff_info.h"
#include "tests/dshow/TestFilters.h"

#include <cstring>
#include <random>

namespace {

// Runs filter graphs that contain WavDest and checks the files they write. PassThrough sends PCM
// through it and compares the bytes, tags included; Conversion adds the MP3 codec and holds the
// result against the source and against ffmpeg's own conversion. An Outcome keeps the two stages
// of a conversion apart: RenderFile's result, and the code the run ended with, which stays 0 when
// the graph never ran.
struct Outcome {
  HRESULT render = E_FAIL;
  LONG code = 0;
};

class Conversion : public WavDestFixture {
 protected:
  // Chooses the compressor's output format with this rate, channel count
  // and bit rate.
  static bool ChooseFormat(IBaseFilter* codec, DWORD rate, WORD channels, DWORD kbps, CMediaType& chosen) {
    // The first match on any output pin wins; pins without IAMStreamConfig are passed over.
    // `chosen` is left as it was when nothing matches.
    for (const ComPtr<IPin>& pin : PinsOf(codec, PINDIR_OUTPUT)) {
      ComPtr<IAMStreamConfig> config;
      if (FAILED(pin.As(config))) continue;
      int count = 0, size = 0;
      // GetStreamCaps fills a caller's buffer of the size reported here, so a codec with another
      // structure would not fit `caps`.
      if (FAILED(config->GetNumberOfCapabilities(&count, &size)) || size != sizeof(AUDIO_STREAM_CONFIG_CAPS)) continue;
      for (int i = 0; i < count; ++i) {
        AM_MEDIA_TYPE* pmt = nullptr;
        AUDIO_STREAM_CONFIG_CAPS caps{};
        if (config->GetStreamCaps(i, &pmt, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
        const WAVEFORMATEX* wfx = WaveFormatOf(*pmt);
        // The format counts bytes per second: 128 kbps is 128 * 1000 / 8 = 16000.
        bool match =
            wfx && wfx->nSamplesPerSec == rate && wfx->nChannels == channels && wfx->nAvgBytesPerSec == kbps * 1000 / 8;
        // Taken over before the next line frees the format that GetStreamCaps allocated. The
        // return waits until after that, so a match is freed as well.
        if (match) chosen = *pmt;
        DeleteMediaType(pmt);
        if (match) return true;
      }
    }
    return false;
  }

  // The engine's conversion graph: WavDest, the codec, the WAVE Parser and
  // the File Writer, added in that order, then RenderFile, the output
  // format and a run to the end.
  Outcome Convert(const std::filesystem::path& source, const std::filesystem::path& target, DWORD rate, WORD channels,
                  DWORD kbps) {
    // Starts as E_FAIL, so each return before RenderFile reports a failure.
    Outcome outcome;
    ComPtr<IMoniker> moniker = FindCompressor(u"MPEG Layer-3");
    if (!moniker) return outcome;
    ComPtr<IGraphBuilder> graph = NewGraph();
    ComPtr<IBaseFilter> wavdest = CreateFilter(CLSID_WavDest);
    ComPtr<IBaseFilter> codec;
    moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, codec.ReleaseAndGetVoidAddress());
    ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
    ComPtr<IBaseFilter> writer = CreateFilter(CLSID_FileWriter);
    if (!wavdest || !codec || !parser || !writer) return outcome;
    // RenderFile tries the filters already in the graph before it looks for installed ones, so
    // adding these first brings them into the path.
    graph->AddFilter(wavdest.Get(), u"WavDest");
    graph->AddFilter(codec.Get(), u"ACM Codec");
    graph->AddFilter(parser.Get(), u"Parser");
    graph->AddFilter(writer.Get(), u"File Writer");
    ComPtr<IFileSinkFilter> sink;
    writer.As(sink);
    sink->SetFileName(Wide(target).c_str(), nullptr);
    outcome.render = graph->RenderFile(Wide(source).c_str(), nullptr);
    // Success codes other than S_OK go on to the run: a source with video beside its audio may be
    // rendered only in part.
    if (FAILED(outcome.render)) return outcome;
    CMediaType format;
    // A missing format is recorded and the run still goes on, since ASSERT macros cannot be used
    // in a function that returns a value.
    EXPECT_TRUE(ChooseFormat(codec.Get(), rate, channels, kbps, format)) << rate << " Hz " << channels << " ch";
    // Whether the format took shows in the written file, whose rate and channel count
    // EverySourceKindBecomesMp3InWave checks.
    for (const ComPtr<IPin>& pin : PinsOf(codec.Get(), PINDIR_OUTPUT)) {
      ComPtr<IAMStreamConfig> config;
      if (SUCCEEDED(pin.As(config))) config->SetFormat(&format);
    }
    outcome.code = RunToEnd(graph.Get());
    return outcome;
  }

  void SetUp() override {
    WavDestFixture::SetUp();
    // Without the codec Convert could only return E_FAIL. A skip here leaves out the test's body,
    // while TearDown still runs.
    if (!FindCompressor(u"MPEG Layer-3")) GTEST_SKIP() << "no \"MPEG Layer-3\" compressor is installed";
  }
};

// The graph has no codec in it, so these tests also run where no MP3 compressor is installed.
class PassThrough : public WavDestFixture {
 protected:
  // WavDest, the WAVE Parser and the File Writer, rendered from `source`;
  // `wavdest` is the graph's WavDest.
  ComPtr<IGraphBuilder> RenderedGraph(const std::filesystem::path& source, const std::filesystem::path& target,
                                      ComPtr<IBaseFilter>& wavdest) {
    ComPtr<IGraphBuilder> graph = NewGraph();
    wavdest = CreateFilter(CLSID_WavDest);
    ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
    ComPtr<IBaseFilter> writer = CreateFilter(CLSID_FileWriter);
    // Every step that fails gives an empty pointer, which the tests assert on before they go on.
    if (!wavdest || !parser || !writer) return {};
    graph->AddFilter(wavdest.Get(), u"WavDest");
    graph->AddFilter(parser.Get(), u"Parser");
    graph->AddFilter(writer.Get(), u"File Writer");
    ComPtr<IFileSinkFilter> sink;
    EXPECT_EQ(writer.As(sink), S_OK);
    if (!sink) return {};
    sink->SetFileName(Wide(target).c_str(), nullptr);
    // Stricter than Convert: these sources have a single audio stream, so a partly rendered graph
    // is a failure.
    if (graph->RenderFile(Wide(source).c_str(), nullptr) != S_OK) return {};
    return graph;
  }
};

TEST_F(PassThrough, PcmGoesThroughWavDestUnchanged) {
  auto source = m_folder / "source.wav";
  auto target = m_folder / "copy.wav";
  // The title gives the source a chunk besides fmt and data, so the count of two below also shows
  // that WavDest does not carry such chunks over.
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=f=440:d=1:r=22050 -ac 2 -c:a pcm_s16le -metadata title=x " + source.string()));
  ComPtr<IBaseFilter> wavdest;
  ComPtr<IGraphBuilder> graph = RenderedGraph(source, target, wavdest);
  ASSERT_TRUE(graph);
  // A filter left unconnected only follows the graph's state.
  ComPtr<IBaseFilter> spare = CreateFilter(CLSID_WavDest);
  graph->AddFilter(spare.Get(), u"Spare");
  EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);

  std::vector<unsigned char> in = ReadBytes(source), out = ReadBytes(target);
  std::vector<RiffChunk> inChunks = RiffChunks(in), outChunks = RiffChunks(out);
  ASSERT_EQ(outChunks.size(), 2u) << "fmt and data only for PCM";
  EXPECT_EQ(outChunks[0].id, "fmt ");
  // The 16 bytes of the PCM fields and the 2 of cbSize.
  EXPECT_EQ(outChunks[0].size, 18u) << "the whole WAVEFORMATEX with cbSize";
  EXPECT_EQ(outChunks[1].id, "data");
  const RiffChunk* inData = nullptr;
  // Looked up by id, as the source's other chunks may come before its data.
  for (const RiffChunk& chunk : inChunks)
    if (chunk.id == "data") inData = &chunk;
  ASSERT_NE(inData, nullptr);
  // Must hold before the memcmp, which reads inData->size bytes from both files.
  ASSERT_EQ(outChunks[1].size, inData->size);
  EXPECT_EQ(std::memcmp(out.data() + outChunks[1].offset, in.data() + inData->offset, inData->size), 0);
  Probe probe = ProbeFile(target);
  EXPECT_EQ(probe.codec, "pcm_s16le");
  EXPECT_EQ(probe.sampleRate, 22050);
  EXPECT_EQ(probe.channels, 2);
}

// Tags follow the data's pad byte as one LIST/INFO chunk that the RIFF size
// counts: the last text given for an id holds, an empty one takes it out,
// and each entry keeps to an even length.
TEST_F(PassThrough, TagsFollowTheDataAndItsPadByte) {
  // The metadata and bitexact options keep ffmpeg's own tags out of the source, so that the texts
  // set below are the only ones in play.
  auto source = m_folder / "odd.wav";
  auto target = m_folder / "tagged.wav";
  // 8-bit mono, 2205 samples: a data chunk of odd size.
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=f=440:d=0.1:r=22050 -ac 1 -c:a pcm_u8 -map_metadata -1 -fflags +bitexact " +
                     source.string()));
  ComPtr<IBaseFilter> wavdest;
  ComPtr<IGraphBuilder> graph = RenderedGraph(source, target, wavdest);
  ASSERT_TRUE(graph);
  ComPtr<IRiffInfoSink> tags;
  // The tag interface is asked of the graph's own WavDest, and the texts are set between rendering
  // and the run, in time for the end of the file.
  ASSERT_EQ(wavdest->QueryInterface(IID_IRiffInfoSink, tags.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(tags->SetInfoText(FourCc("INAM"), u"first"), S_OK);
  EXPECT_EQ(tags->SetInfoText(FourCc("IART"), u"\u6b4c\u624b"), S_OK);  // 6 bytes of UTF-8
  EXPECT_EQ(tags->SetInfoText(FourCc("ICMT"), u"gone"), S_OK);
  EXPECT_EQ(tags->SetInfoText(FourCc("INAM"), u"Title"), S_OK);
  EXPECT_EQ(tags->SetInfoText(FourCc("ICMT"), u""), S_OK);
  // A null text is refused, unlike an empty one, and the expected list below has no IGNR entry.
  EXPECT_EQ(tags->SetInfoText(FourCc("IGNR"), nullptr), E_POINTER);
  EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);

  const std::vector<unsigned char> out = ReadBytes(target);
  const std::vector<RiffChunk> chunks = RiffChunks(out);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[1].id, "data");
  EXPECT_EQ(chunks[1].size, 2205u);
  // The index is inside the file, because RiffChunks found a further chunk after this one.
  EXPECT_EQ(out[chunks[1].offset + chunks[1].size], 0) << "the pad byte";
  EXPECT_EQ(chunks[2].id, "LIST");
  const std::string list(out.begin() + static_cast<std::ptrdiff_t>(chunks[2].offset),
                         out.begin() + static_cast<std::ptrdiff_t>(chunks[2].offset + chunks[2].size));
  // INFO takes 4 bytes, the title 8 + 6 and the artist 8 + 8, in all 34. Each length counts the
  // closing zero, so Title has 6 and the artist's 6 bytes have 7; the pad byte after the 7 is not
  // counted. The explicit 34 is needed because the literal has zeros inside.
  EXPECT_EQ(list, std::string("INFOINAM\x06\0\0\0Title\0IART\x07\0\0\0\xe6\xad\x8c\xe6\x89\x8b\0\0", 34));
  // A second reader, independent of the byte comparison, finds the same two texts.
  EXPECT_EQ(CommandOutput("ffprobe -v error -show_entries format_tags=title,artist -of default=nw=1 '" +
                          target.string() + "'"),
            "TAG:title=Title\nTAG:artist=\xe6\xad\x8c\xe6\x89\x8b\n");
  EXPECT_EQ(ProbeFile(target).codec, "pcm_u8");
}

// Each case goes the same way: ffmpeg makes the source, Convert writes the target, and then
// layout, format, length and sound are checked. The target rates lie above, below and at the
// source's, and some cases change the channel count, so resampling and mixing are covered as well.
TEST_F(Conversion, EverySourceKindBecomesMp3InWave) {
  // A rising tone with a little noise: nothing periodic to align falsely.
  const std::string tone = "-f lavfi -i \"aevalsrc=0.6*sin(2*PI*(300+300*t)*t)+0.05*(random(0)-0.5):s=44100:d=1.5\"";
  const std::string video = "-f lavfi -i testsrc=size=64x48:rate=25:d=1.5";
  struct Case {
    const char* what;
    std::string make;  // ffmpeg arguments before the source's name
    const char* extension;
    DWORD rate;
    WORD channels;
    DWORD kbps;
  } cases[] = {
      {"WAV 8-bit mono 8000 Hz", tone + " -ar 8000 -c:a pcm_u8", "wav", 22050, 1, 64},
      {"WAV 16-bit stereo 44100 Hz", tone + " -ac 2 -c:a pcm_s16le", "wav", 44100, 2, 128},
      {"WAV 16-bit mono 48000 Hz with extra chunks", tone + " -ar 48000 -c:a pcm_s16le -metadata title=t", "wav", 48000,
       1, 96},
      {"WAV 16-bit stereo 11025 Hz", tone + " -ar 11025 -ac 2 -c:a pcm_s16le", "wav", 11025, 2, 32},
      {"MP3", tone + " -ac 2 -c:a libmp3lame -b:a 128k", "mp3", 22050, 1, 64},
      {"Ogg Vorbis", tone + " -ac 2 -c:a libvorbis", "ogg", 44100, 2, 128},
      {"FLAC", tone + " -c:a flac", "flac", 32000, 1, 64},
      {"AAC in M4A", tone + " -ac 2 -c:a aac -b:a 128k", "m4a", 24000, 2, 64},
      {"AVI with video and PCM", video + " " + tone + " -c:v mpeg4 -c:a pcm_s16le -shortest", "avi", 44100, 2, 128},
      {"MPEG program stream with MP2", video + " " + tone + " -c:v mpeg1video -c:a mp2 -ar 44100 -shortest -f mpeg",
       "mpg", 16000, 1, 32},
      {"WMA in ASF", tone + " -ac 2 -c:a wmav2 -b:a 128k", "wma", 44100, 2, 128},
  };
  for (const Case& c : cases) {
    // Names the case in any failure below, as all cases share the same checks.
    SCOPED_TRACE(c.what);
    auto source = m_folder / (std::string("source.") + c.extension);
    auto target = m_folder / "target.mp3";  // the extension plays no part
    ASSERT_TRUE(Ffmpeg(c.make + " " + source.string()));
    Outcome outcome = Convert(source, target, c.rate, c.channels, c.kbps);
    // An ASSERT leaves the whole test, so the cases after a failed conversion are not run.
    ASSERT_TRUE(SUCCEEDED(outcome.render)) << std::hex << outcome.render;
    ASSERT_EQ(outcome.code, EC_COMPLETE);

    std::vector<unsigned char> written = ReadBytes(target);
    std::vector<RiffChunk> chunks = RiffChunks(written);
    // RiffChunks returns nothing when a size does not fit the file, so this also catches headers
    // that were not brought up to date at the end.
    ASSERT_EQ(chunks.size(), 3u) << "fmt, fact and data";
    EXPECT_EQ(chunks[0].id, "fmt ");
    // 30 bytes: the 18 of WAVEFORMATEX and 12 of MP3 fields.
    EXPECT_EQ(chunks[0].size, sizeof(MPEGLAYER3WAVEFORMAT));
    EXPECT_EQ(chunks[1].id, "fact");
    EXPECT_EQ(chunks[2].id, "data");

    // The MP3 stream carries the encoder's delay and padding, which a WAVE
    // file cannot mark: its length is held against ffmpeg's own conversion
    // of the source to the same format, frame by frame, and the reported
    // duration may exceed the source's by that delay and padding only.
    auto reference = m_folder / "reference.wav";
    ASSERT_TRUE(Ffmpeg("-i " + source.string() + " -vn -ar " + std::to_string(c.rate) + " -ac " +
                       std::to_string(c.channels) + " -c:a libmp3lame -b:a " + std::to_string(c.kbps) + "k " +
                       reference.string()));
    Probe out = ProbeFile(target);
    EXPECT_EQ(out.codec, "mp3");
    EXPECT_EQ(out.sampleRate, static_cast<int>(c.rate));
    EXPECT_EQ(out.channels, c.channels);
    // Compares counts, not times, and leaves room for one frame at the end, where two encoders may
    // flush differently.
    EXPECT_NEAR(CountFrames(target), CountFrames(reference), 1);

    // The source's length as decoded: containers round theirs.
    const int rate = 8000;
    // The tone's phase (300+300t)t gives a frequency of 300+600t, so it rises from 300 to 1200 Hz
    // in 1.5 seconds. That is far below the 4000 Hz which a rate of 8000 can carry.
    std::vector<float> decodedSource = DecodeMono(source, rate);
    double sourceSeconds = static_cast<double>(decodedSource.size()) / rate;
    // An MP3 frame holds 1152 samples at 32000 Hz and above and 576 at the lower rates: 1152/44100
    // and 576/22050 are both about 26 ms.
    double frame = (c.rate >= 32000 ? 1152.0 : 576.0) / c.rate;
    EXPECT_GE(out.duration, sourceSeconds - frame);
    // For 1.5 seconds at 44100 Hz the two bounds are about 1.474 and 1.578 seconds.
    EXPECT_LE(out.duration, sourceSeconds + 3 * frame);
    std::uint32_t factFrames = 0;
    // The count is the first four bytes of the chunk's body, copied out because the offset need
    // not be aligned.
    std::memcpy(&factFrames, written.data() + chunks[1].offset, sizeof factFrames);
    // At 44100 Hz 1.5 seconds are 66150 sample frames, and the tolerance is 3 * 1152 = 3456.
    EXPECT_NEAR(factFrames, sourceSeconds * c.rate, 3 * frame * c.rate) << "the fact chunk counts sample frames";

    // Delays up to 8000/4 = 2000 samples are tried, a quarter of a second, so the encoder's delay
    // does not count as a difference in sound.
    double correlation = BestCorrelation(decodedSource, DecodeMono(target, rate), rate / 4);
    // MP3 is lossy and the source has noise in it, so the match is close but not exact.
    EXPECT_GE(correlation, 0.9);
  }
}

// Checks that a source or target that cannot work ends in a reported failure and leaves no file,
// instead of a hang or a torn result.
TEST_F(Conversion, BadInputEndsCleanly) {
  auto empty = m_folder / "empty.wav";
  WriteBytes(empty, {});
  auto noise = m_folder / "noise.mp3";
  std::vector<unsigned char> bytes(8192);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  WriteBytes(noise, bytes);
  auto mp3 = m_folder / "whole.mp3";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=2 -c:a libmp3lame " + mp3.string()));
  std::vector<unsigned char> whole = ReadBytes(mp3);
  auto truncated = m_folder / "truncated.mp3";
  // Keeps the start of the file: of 16000 bytes, 5333 + 7 = 5340 would stay, so the first frames
  // are whole and can be decoded.
  WriteBytes(truncated, std::vector<unsigned char>(whole.begin(),
                                                   whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 3 + 7)));
  auto silentVideo = m_folder / "video.avi";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=64x48:rate=10:d=1 -c:v mpeg4 " + silentVideo.string()));
  auto wav = m_folder / "fine.wav";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=0.5 -c:a pcm_s16le " + wav.string()));

  // Each case has a target of its own, so the check for a leftover file cannot see what another
  // case wrote.
  struct Case {
    const char* what;
    std::filesystem::path source;
    std::filesystem::path target;
    bool mayComplete;  // what is there decodes: a shorter, valid file is right
  } cases[] = {
      {"an empty file", empty, m_folder / "out1.wav", false},
      {"random bytes", noise, m_folder / "out2.wav", false},
      {"a truncated MP3", truncated, m_folder / "out3.wav", true},
      {"a video without audio", silentVideo, m_folder / "out4.wav", false},
      {"a missing file", m_folder / "missing.wav", m_folder / "out5.wav", false},
      {"an output folder that cannot be written", wav, m_folder / "absent" / "out6.wav", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome outcome = Convert(c.source, c.target, 44100, 2, 128);
    // A failure may show at either stage: RenderFile refuses the source, or the graph runs and
    // ends with EC_ERRORABORT.
    bool failed = FAILED(outcome.render) || outcome.code == EC_ERRORABORT;
    // The cut MP3 may go either way. If it completes, the file must be MP3; if not, it has to pass
    // the same failure checks as the rest.
    if (c.mayComplete && outcome.code == EC_COMPLETE) {
      EXPECT_EQ(ProbeFile(c.target).codec, "mp3");
      continue;
    }
    EXPECT_TRUE(failed) << std::hex << outcome.render << " code " << outcome.code;
    // EXPECT rather than ASSERT, so that the remaining cases still run after one has failed.
    EXPECT_FALSE(std::filesystem::exists(c.target)) << "no half-written file";
  }
}

}  // namespace
