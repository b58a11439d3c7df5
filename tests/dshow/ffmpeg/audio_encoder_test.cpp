// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/dshow/ffmpeg/CFfmpegAudioEncoder.h"

#include "FfmpegTestSupport.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/dshow_uuids.h"
#include "platform/dshow/ffmpeg/FfmpegCompressorKind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Input and reference signals are both made this long, so that they can be correlated; at 44100 Hz
// it comes to 66150 frames.
constexpr double kSeconds = 1.5;

// Fills in the block size and byte rate from the other fields without checking them, so the
// refusal tests can build bad formats too. Two channels of 16 bits give a block of 4 bytes and
// 176400 bytes per second at 44100 Hz; 12 bits give a block of 3.
CWaveFormatBlock Pcm(WORD tag, WORD channels, DWORD rate, WORD bits) {
  const WORD block = static_cast<WORD>(channels * bits / 8);
  return CWaveFormatBlock(WAVEFORMATEX{tag, channels, rate, rate * block, block, bits, 0}, {});
}

// The 22 extra bytes are the valid bits at offset 0, the channel mask at 2 and the subtype GUID at
// 6. Only the low byte of the valid bits is written; the vector starts zeroed, so the high byte is
// 0. Container and valid bits are equal here.
CWaveFormatBlock Extensible(WORD channels, DWORD rate, WORD bits, DWORD mask) {
  std::vector<BYTE> extra(22);
  extra[0] = static_cast<BYTE>(bits);
  std::memcpy(&extra[2], &mask, 4);
  const GUID sub = KSDATAFORMAT_SUBTYPE_PCM;
  std::memcpy(&extra[6], &sub, 16);
  const WORD block = static_cast<WORD>(channels * bits / 8);
  return CWaveFormatBlock(WAVEFORMATEX{WAVE_FORMAT_EXTENSIBLE, channels, rate, rate * block, block, bits, 0}, extra);
}

// Returns the first listed format that matches; an `avgBytes` or `bits` of 0 leaves that field
// unchecked. `kind` must be a listed name in its exact spelling, as the result of the lookup is
// dereferenced at once.
CWaveFormatBlock FindFormat(const char* kind, DWORD rate, WORD channels, DWORD avgBytes = 0, WORD bits = 0) {
  for (const CWaveFormatBlock& format : FfmpegOutputFormats(*FindFfmpegCompressorKind(kind))) {
    const WAVEFORMATEX h = format.Header();
    if (h.nSamplesPerSec == rate && h.nChannels == channels && (!avgBytes || h.nAvgBytesPerSec == avgBytes) &&
        (!bits || h.wBitsPerSample == bits))
      return format;
  }
  // This failure does not end the test: the caller goes on with a default format block, and the
  // message above tells why a later check fails.
  ADD_FAILURE() << kind << " has no format " << rate << "/" << channels;
  return {};
}

// Gathers what the sink receives: the packets' bytes joined in order of arrival, and the sum of
// their sample counts, which the tests hold against the encoder's own count.
struct Encoded {
  std::vector<uint8_t> data;
  LONGLONG packetSamples = 0;
  size_t packets = 0;
};

// Encodes `pcm` in pieces of `piece` bytes (whole frames).
HRESULT Encode(CFfmpegAudioEncoder& encoder, std::span<const uint8_t> pcm, size_t piece, Encoded& out) {
  // The sink copies each packet's bytes before it returns and refers to `out`, so it is good only
  // during this call. A packet may stand for zero samples, but it must hold data.
  const CFfmpegAudioEncoder::PacketSink sink = [&](const CFfmpegAudioEncoder::Packet& packet) {
    EXPECT_FALSE(packet.data.empty());
    EXPECT_GE(packet.samples, 0);
    out.data.insert(out.data.end(), packet.data.begin(), packet.data.end());
    out.packetSamples += packet.samples;
    ++out.packets;
    return S_OK;
  };
  // The last piece is whatever remains: 264600 bytes in pieces of 4000 make 66 full writes and one
  // of 600. Empty input skips the loop and goes straight to Finish.
  for (size_t at = 0; at < pcm.size(); at += piece) {
    const HRESULT hr = encoder.Write(pcm.subspan(at, std::min(piece, pcm.size() - at)), sink);
    if (FAILED(hr)) return hr;
  }
  // Reached only if no write failed. Finish can still deliver packets, so it needs the sink as
  // well, and its result becomes the result of the whole encoding.
  return encoder.Finish(sink);
}

// The test signal as PCM of the given kind, made by the ffmpeg command.
std::vector<uint8_t> SignalPcm(const TemporaryFolder& folder, int rate, int channels, const char* sampleFormat) {
  // The raw output has no header, so the file's bytes can go to the encoder as they are.
  const std::string raw = folder.Path(std::string("signal.") + sampleFormat);
  EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(rate, channels, kSeconds), "-f", sampleFormat}, raw));
  return ReadFile(raw);
}

// The signal is generated at the source's rate and channel count, and only the decoding asks for
// the target's. The reference thus goes through a conversion by the ffmpeg command that
// corresponds to the one the encoder has to do itself.
std::vector<int16_t> Reference(const TemporaryFolder& folder, int rate, int channels, int sourceRate,
                               int sourceChannels) {
  const std::string path = folder.Path("reference.wav");
  EXPECT_TRUE(MakeWithFfmpeg({"-f", "lavfi", "-i", TestSignal(sourceRate, sourceChannels, kSeconds)}, path));
  return DecodeWithFfmpeg(path, rate, channels);
}

struct OutputCase {
  const char* name;
  const char* kind;
  DWORD rate;
  WORD channels;
  // In units of 1000 bits per second; 0 lets FindFormat take any byte rate.
  DWORD kbit;  // MP3 only
  WORD bits;   // PCM only
  // Set per codec: 0.95 for PCM and the two companded formats, down to 0.5 for GSM and for stereo
  // MP3 at 8 kbit/s, which keep less of the waveform.
  double minCorrelation;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const OutputCase& c, std::ostream* out) { *out << c.name; }

class EncoderOutputs : public testing::TestWithParam<OutputCase> {};

// 44.1 kHz stereo in, each output format out: the file the format block
// describes decodes to the signal at the format's rate and channels, as
// long as the fact chunk says.
TEST_P(EncoderOutputs, EncodesToTheChosenFormat) {
  const OutputCase& c = GetParam();
  TemporaryFolder folder;
  // One kbit/s is 125 bytes per second, so 128 becomes the 16000 that the header holds in
  // nAvgBytesPerSec.
  const CWaveFormatBlock output = FindFormat(c.kind, c.rate, c.channels, c.kbit * 125, c.bits);
  CFfmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.Open(output, Pcm(WAVE_FORMAT_PCM, 2, 44100, 16)), S_OK);
  EXPECT_EQ(encoder.OutputFormat(), output) << "the listed format is what the encoder makes";

  const std::vector<uint8_t> pcm = SignalPcm(folder, 44100, 2, "s16le");
  Encoded encoded;
  // 4000 bytes are 1000 stereo frames, fewer than the 1152 of an MP3 frame at 44.1 kHz, so packets
  // do not line up with writes.
  ASSERT_EQ(Encode(encoder, pcm, 4000, encoded), S_OK);
  // A frame of the input is 4 bytes. 66150 frames at 44100 Hz become 12000 at 8000 Hz; resampling
  // may round, hence the tolerance of one sample below.
  const LONGLONG expected = std::llround(static_cast<double>(pcm.size() / 4) * c.rate / 44100);
  EXPECT_NEAR(static_cast<double>(encoder.SampleCount()), static_cast<double>(expected), 1);
  // No tolerance here: the packets' durations have to add up to exactly the count that goes into
  // the file's header.
  EXPECT_EQ(encoded.packetSamples, encoder.SampleCount());
  const WAVEFORMATEX h = output.Header();
  // A block codec has to end on a full block. MP3 formats have a block size of 1, which leaves
  // nothing to check.
  if (h.nBlockAlign > 1) {
    EXPECT_EQ(encoded.data.size() % h.nBlockAlign, 0u);
  }

  const std::string wave = folder.Path("out.wav");
  WriteWave(wave, output, encoded.data, static_cast<uint32_t>(encoder.SampleCount()));
  const std::vector<int16_t> decoded = DecodeWithFfmpeg(wave);
  ASSERT_FALSE(decoded.empty());
  EXPECT_EQ(Probe(wave, "stream", "sample_rate"), std::to_string(c.rate));
  EXPECT_EQ(Probe(wave, "stream", "channels"), std::to_string(c.channels));
  const LONGLONG frames = static_cast<LONGLONG>(decoded.size()) / c.channels;
  // Block codecs end on a whole block, MP3 adds its delay and padding.
  EXPECT_GE(frames, encoder.SampleCount());
  // The allowance is 3409 frames: two MP3 frames of 1152 and 1105 more.
  EXPECT_LE(frames, encoder.SampleCount() + 2 * 1152 + 1105);

  const std::vector<int16_t> reference = Reference(folder, static_cast<int>(c.rate), c.channels, 44100, 2);
  // Channels are compared one by one, so a channel that is lost or wrong cannot hide behind a good
  // one.
  for (int channel = 0; channel < c.channels; ++channel)
    EXPECT_GE(BestCorrelation(reference, decoded, c.channels, channel, 3000), c.minCorrelation)
        << "channel " << channel;
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, EncoderOutputs,
                         testing::Values(OutputCase{"Mp3Stereo44100At128", "MPEG Layer-3", 44100, 2, 128, 0, 0.9},
                                         OutputCase{"Mp3Mono48000At320", "MPEG Layer-3", 48000, 1, 320, 0, 0.9},
                                         OutputCase{"Mp3Mono22050At64", "MPEG Layer-3", 22050, 1, 64, 0, 0.9},
                                         OutputCase{"Mp3Stereo8000At8", "MPEG Layer-3", 8000, 2, 8, 0, 0.5},
                                         OutputCase{"Mp3Stereo11025At64", "MPEG Layer-3", 11025, 2, 64, 0, 0.9},
                                         OutputCase{"ImaAdpcmStereo44100", "IMA ADPCM", 44100, 2, 0, 0, 0.9},
                                         OutputCase{"ImaAdpcmMono8000", "IMA ADPCM", 8000, 1, 0, 0, 0.9},
                                         OutputCase{"MsAdpcmStereo22050", "ADPCM", 22050, 2, 0, 0, 0.9},
                                         OutputCase{"Gsm", "GSM 6.10", 8000, 1, 0, 0, 0.5},
                                         OutputCase{"ALawMono16000", "CCITT A-Law", 16000, 1, 0, 0, 0.95},
                                         OutputCase{"MuLawStereo48000", "CCITT u-Law", 48000, 2, 0, 0, 0.95},
                                         OutputCase{"Pcm8Mono11025", "PCM", 11025, 1, 0, 8, 0.95},
                                         OutputCase{"Pcm16Stereo32000", "PCM", 32000, 2, 0, 16, 0.95}),
                         [](const testing::TestParamInfo<OutputCase>& test) { return std::string(test.param.name); });

// `sampleFormat` must describe the same samples as `format`: the raw bytes go to the encoder
// unconverted, and a mismatch would turn the signal into noise.
struct InputCase {
  const char* name;
  CWaveFormatBlock format;
  const char* sampleFormat;  // of the ffmpeg command's raw output
};

void PrintTo(const InputCase& c, std::ostream* out) { *out << c.name; }

class EncoderInputs : public testing::TestWithParam<InputCase> {};

// Any PCM reaches MP3 44.1 kHz stereo: other rates, other channel counts,
// other sample types.
TEST_P(EncoderInputs, ConvertsAnyPcmInput) {
  const InputCase& c = GetParam();
  TemporaryFolder folder;
  const WAVEFORMATEX in = c.format.Header();
  const CWaveFormatBlock output = FindFormat("MPEG Layer-3", 44100, 2, 128 * 125);
  CFfmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.Open(output, c.format), S_OK);

  std::vector<uint8_t> pcm;
  const std::string raw = folder.Path("in.raw");
  std::vector<std::string> args{"-f", "lavfi", "-i",
                                TestSignal(static_cast<int>(in.nSamplesPerSec), in.nChannels == 1 ? 1 : 2, kSeconds)};
  // The generator is asked for one or two channels only. For six, the ffmpeg command mixes the
  // stereo signal up.
  if (in.nChannels > 2) args.insert(args.end(), {"-ac", std::to_string(in.nChannels)});
  if (std::string(c.sampleFormat) == "s24le") args.insert(args.end(), {"-c:a", "pcm_s24le"});
  args.insert(args.end(), {"-f", c.sampleFormat});
  ASSERT_TRUE(MakeWithFfmpeg(args, raw));
  pcm = ReadFile(raw);
  // The frame count below comes from a division by the block size, which is exact only for whole
  // frames.
  ASSERT_EQ(pcm.size() % in.nBlockAlign, 0u);
  // 777 input frames at 44.1 kHz are less than one MP3 frame of 1152, so a single write cannot
  // fill a packet there.
  Encoded encoded;
  // Odd pieces: the encoder must carry partial frames between writes.
  ASSERT_EQ(Encode(encoder, pcm, 777u * in.nBlockAlign, encoded), S_OK);
  // 12000 frames at 8000 Hz, for example, should be counted as 66150 at the output's 44100 Hz.
  EXPECT_NEAR(static_cast<double>(encoder.SampleCount()),
              std::round(static_cast<double>(pcm.size() / in.nBlockAlign) * 44100 / in.nSamplesPerSec), 1);
  EXPECT_EQ(encoded.packetSamples, encoder.SampleCount());

  // MP3 frames carry their own headers, so the joined packets are a playable file without the WAV
  // wrapping that the output tests need.
  const std::string mp3 = folder.Path("out.mp3");
  WriteFile(mp3, encoded.data);
  const std::vector<int16_t> decoded = DecodeWithFfmpeg(mp3);
  const std::vector<int16_t> reference =
      Reference(folder, 44100, 2, static_cast<int>(in.nSamplesPerSec), in.nChannels > 2 ? 2 : in.nChannels);
  // The first channel of the signal reaches the left channel; a mono
  // source reaches both.
  EXPECT_GE(BestCorrelation(reference, decoded, 2, 0, 3000), 0.9);
}

// The cases cover integer samples of 8, 16, 24 and 32 bits, both float sizes, the extensible
// header, and rates below, at and above the output's.
INSTANTIATE_TEST_SUITE_P(
    Pcm, EncoderInputs,
    testing::Values(InputCase{"U8Mono8000", Pcm(WAVE_FORMAT_PCM, 1, 8000, 8), "u8"},
                    InputCase{"S16Stereo44100", Pcm(WAVE_FORMAT_PCM, 2, 44100, 16), "s16le"},
                    InputCase{"S16Mono22050", Pcm(WAVE_FORMAT_PCM, 1, 22050, 16), "s16le"},
                    InputCase{"S24Stereo48000", Pcm(WAVE_FORMAT_PCM, 2, 48000, 24), "s24le"},
                    InputCase{"S32Stereo96000", Pcm(WAVE_FORMAT_PCM, 2, 96000, 32), "s32le"},
                    InputCase{"FloatStereo32000", Pcm(WAVE_FORMAT_IEEE_FLOAT, 2, 32000, 32), "f32le"},
                    InputCase{"DoubleMono11025", Pcm(WAVE_FORMAT_IEEE_FLOAT, 1, 11025, 64), "f64le"},
                    InputCase{"ExtensibleStereo44100", Extensible(2, 44100, 16, 0x3), "s16le"},
                    InputCase{"FiveOneAt48000", Pcm(WAVE_FORMAT_PCM, 6, 48000, 16), "s16le"}),
    [](const testing::TestParamInfo<InputCase>& test) { return std::string(test.param.name); });

// The output format is a good one throughout, so each refusal is due to the input alone.
TEST(FfmpegAudioEncoder, RefusesInputThatIsNotPcm) {
  const CWaveFormatBlock output = FindFormat("MPEG Layer-3", 44100, 2, 128 * 125);
  // The bad headers start from a valid one and differ in a single field. Two channels of 16 bits
  // need a block of 4 bytes, not 3.
  WAVEFORMATEX oddBlock = Pcm(WAVE_FORMAT_PCM, 2, 44100, 16).Header();
  oddBlock.nBlockAlign = 3;
  WAVEFORMATEX noRate = Pcm(WAVE_FORMAT_PCM, 2, 44100, 16).Header();
  noRate.nSamplesPerSec = 0;
  // Ten bytes end inside the subtype GUID, which begins at byte 6 of the 22 that the extension
  // needs.
  std::vector<BYTE> shortExtra(10);
  const CWaveFormatBlock inputs[] = {
      output,                                                                            // MP3 is no input
      Pcm(WAVE_FORMAT_PCM, 2, 44100, 12),                                                // no such sample size
      Pcm(WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 16),                                         // nor float size
      CWaveFormatBlock(oddBlock, {}),                                                    // block not channels x bytes
      CWaveFormatBlock(noRate, {}),                                                      // no rate
      Pcm(WAVE_FORMAT_PCM, 0, 44100, 16),                                                // no channels
      CWaveFormatBlock(Pcm(WAVE_FORMAT_EXTENSIBLE, 2, 44100, 16).Header(), shortExtra),  // cut extension
  };
  for (const CWaveFormatBlock& input : inputs) {
    // Each input gets a new encoder, so an earlier refusal cannot influence the next result.
    CFfmpegAudioEncoder encoder;
    EXPECT_EQ(encoder.Open(output, input), VFW_E_TYPE_NOT_ACCEPTED) << input.Header().wFormatTag;
  }
}

// Here the input is good and the output is at fault; the refusal has the same code as for a bad
// input.
TEST(FfmpegAudioEncoder, RefusesOutputWithoutAnEncoder) {
  const CWaveFormatBlock input = Pcm(WAVE_FORMAT_PCM, 2, 44100, 16);
  const CWaveFormatBlock outputs[] = {
      Pcm(0x1234, 2, 44100, 16),           // unknown tag
      Pcm(WAVE_FORMAT_PCM, 2, 44100, 24),  // PCM the compressor does not make
      Pcm(WAVE_FORMAT_PCM, 6, 44100, 16),  // only mono and stereo
  };
  for (const CWaveFormatBlock& output : outputs) {
    CFfmpegAudioEncoder encoder;
    EXPECT_EQ(encoder.Open(output, input), VFW_E_TYPE_NOT_ACCEPTED);
  }
}

TEST(FfmpegAudioEncoder, SinkFailureStopsTheEncoding) {
  CFfmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.Open(FindFormat("MPEG Layer-3", 44100, 2, 128 * 125), Pcm(WAVE_FORMAT_PCM, 2, 44100, 16)), S_OK);
  // One second of stereo, about 38 MP3 frames, so this single write has many packets to deliver.
  // That makes the count of one call below meaningful: encoding stops at the first failure.
  std::vector<uint8_t> pcm(44100 * 4, 0x11);
  int calls = 0;
  const CFfmpegAudioEncoder::PacketSink failing = [&](const CFfmpegAudioEncoder::Packet&) {
    ++calls;
    // Write has to hand this code back unchanged, so that the caller learns the sink's own reason.
    return E_ACCESSDENIED;
  };
  EXPECT_EQ(encoder.Write(pcm, failing), E_ACCESSDENIED);
  EXPECT_EQ(calls, 1);
}

// The order is Open, Write, Finish. A write before Open, and a write or a second Finish after
// Finish, give E_UNEXPECTED.
TEST(FfmpegAudioEncoder, NothingAfterFinish) {
  CFfmpegAudioEncoder encoder;
  const CFfmpegAudioEncoder::PacketSink sink = [](const CFfmpegAudioEncoder::Packet&) { return S_OK; };
  // 2000 mono frames of 16 bits. Input and output both run at 8000 Hz below, so the sample count
  // must match exactly.
  std::vector<uint8_t> pcm(4000);
  EXPECT_EQ(encoder.Write(pcm, sink), E_UNEXPECTED) << "not open";
  // The write refused above does not keep the encoder from being opened now.
  ASSERT_EQ(encoder.Open(FindFormat("PCM", 8000, 1, 0, 16), Pcm(WAVE_FORMAT_PCM, 1, 8000, 16)), S_OK);
  EXPECT_EQ(encoder.Write(pcm, sink), S_OK);
  EXPECT_EQ(encoder.Finish(sink), S_OK);
  EXPECT_EQ(encoder.SampleCount(), 2000);
  EXPECT_EQ(encoder.Write(pcm, sink), E_UNEXPECTED);
  EXPECT_EQ(encoder.Finish(sink), E_UNEXPECTED);
}

// An empty stream finishes cleanly, with nothing to count.
TEST(FfmpegAudioEncoder, EmptyInputGivesNoSamples) {
  CFfmpegAudioEncoder encoder;
  ASSERT_EQ(encoder.Open(FindFormat("MPEG Layer-3", 22050, 1, 32 * 125), Pcm(WAVE_FORMAT_PCM, 2, 44100, 16)), S_OK);
  Encoded encoded;
  // With an empty span only Finish is called. The number of packets is left unchecked; what
  // matters is that they stand for no samples.
  EXPECT_EQ(Encode(encoder, {}, 1000, encoded), S_OK);
  EXPECT_EQ(encoder.SampleCount(), 0);
  EXPECT_EQ(encoded.packetSamples, 0);
}

}  // namespace
