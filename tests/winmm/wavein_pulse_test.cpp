// SPDX-License-Identifier: GPL-3.0-or-later
// The wave-input functions against a real PulseAudio server: the shared
// private one of ./test (TEST_SOUND_SERVER), one that is not there, and one
// of the test's own that it kills in the middle of a capture.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "WaveInServerTools.h"
#include "WaveInTestSupport.h"
#include "platform/winmm/RecordingSourceChoice.h"
#include "platform/winmm/SoundServerApplication.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/WaveInPeakMeter.h"
#include "platform/winmm/WaveInStreamName.h"
#include "platform/winmm/pulse/PulseConnection.h"
#include "tests/support/TonePitch.h"
#include "tests/support/TraceCapture.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr UINT kHdr = sizeof(WAVEHDR);
constexpr DWORD kBufferSize = Capture::kBufferSize;
using std::chrono::milliseconds;

// Starts a tone into the null sink and returns once its monitor delivers
// at the player's latency: until the sink has rendered its first block for
// the new player, the monitor stays silent for up to its idle block (2 s).
std::unique_ptr<TonePlayer> PlayToneAndWaitForTheMonitor() {
  auto tone = std::make_unique<TonePlayer>();
  WAVEFORMATEX format = PcmFormat(1, 8000, 16);
  HWAVEIN device = nullptr;
  CallbackLog log;
  if (waveInOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc), log.Instance(),
                 CALLBACK_FUNCTION) != MMSYSERR_NOERROR)
    return tone;
  CaptureBuffer buffer(320);
  waveInPrepareHeader(device, &buffer.header, kHdr);
  waveInAddBuffer(device, &buffer.header, kHdr);
  waveInStart(device);
  log.WaitForData(1);
  waveInReset(device);
  waveInUnprepareHeader(device, &buffer.header, kHdr);
  waveInClose(device);
  return tone;
}

class PulseWaveIn : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* server = std::getenv("TEST_SOUND_SERVER");
    if (server == nullptr) GTEST_SKIP() << "needs the private sound server (TEST_SOUND_SERVER)";
    m_serverDir = server;
    // Other tests move the default source and its volume; start from known
    // ground and leave the default as it was found.
    m_previousDefault = CommandOutput("pactl get-default-source");
    while (!m_previousDefault.empty() && std::isspace(static_cast<unsigned char>(m_previousDefault.back())))
      m_previousDefault.pop_back();
    ASSERT_EQ(SetDefaultSource(m_serverDir, "virt.monitor"), 0);
    for (const char* source : {"virt.monitor", "pipe"}) {
      RunCommand(std::string("pactl set-source-volume ") + source + " 100%");
      RunCommand(std::string("pactl set-source-mute ") + source + " 0");
    }
  }
  void TearDown() override {
    if (!m_previousDefault.empty()) SetDefaultSource(m_serverDir, m_previousDefault);
  }

  std::string m_serverDir;
  std::string m_previousDefault;
  ScopedWaveInBackend m_pulse{CreateWaveInBackend(WaveInBackendKind::Pulse)};
};

TEST_F(PulseWaveIn, CountsTheServersSources) {
  std::string listing = CommandOutput("pactl list short sources");
  UINT lines = 0;
  for (char c : listing) lines += c == '\n';
  ASSERT_GT(lines, 0u);
  EXPECT_EQ(waveInGetNumDevs(), lines);
  HWAVEIN device = nullptr;
  WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  EXPECT_EQ(waveInOpen(&device, lines, &format, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(nullptr, lines - 1, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  WAVEFORMATEX bad = PcmFormat(2, 96000, 16);
  EXPECT_EQ(waveInOpen(nullptr, 0, &bad, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT);
}

struct ToneCase {
  WORD channels;
  DWORD rate;
  WORD bits;
};

class PulseTone : public PulseWaveIn, public ::testing::WithParamInterface<ToneCase> {};

TEST_P(PulseTone, ATonePlayedIntoTheSinkIsCapturedFromItsMonitor) {
  const ToneCase c = GetParam();
  WAVEFORMATEX format = PcmFormat(c.channels, c.rate, c.bits);
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  Capture capture(0, format);
  ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
  ASSERT_TRUE(capture.WaitForSeconds(1.3));
  ASSERT_EQ(capture.Reset(), MMSYSERR_NOERROR);
  std::vector<double> samples = FirstChannel(capture.Log().Captured(), c.channels, c.bits);
  // The last second: the first buffers may hold the stream's start.
  samples.erase(samples.begin(), samples.end() - c.rate);
  EXPECT_NEAR(DominantFrequency(samples, c.rate), 440.0, kTonePitchTolerance(440.0));
  EXPECT_EQ(capture.Close(), MMSYSERR_NOERROR);
}

std::vector<ToneCase> AllRecorderFormats() {
  std::vector<ToneCase> cases;
  for (WORD bits : {WORD{8}, WORD{16}})
    for (WORD channels : {WORD{1}, WORD{2}})
      for (DWORD rate : {8000u, 11025u, 22050u, 44100u}) cases.push_back({channels, rate, bits});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(RecorderFormats, PulseTone, ::testing::ValuesIn(AllRecorderFormats()),
                         [](const ::testing::TestParamInfo<ToneCase>& test) {
                           return std::to_string(test.param.channels) + "ch_" + std::to_string(test.param.rate) +
                                  "Hz_" + std::to_string(test.param.bits) + "bit";
                         });

TEST_F(PulseWaveIn, StopResetAndPositionHoldOnTheServer) {
  // 8000 bytes a second: a 4096-byte buffer lasts 512 ms, so a stop as soon
  // as the first bytes are in finds it partly filled.
  WAVEFORMATEX format = PcmFormat(1, 8000, 8);
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  CallbackLog log;
  HWAVEIN device = nullptr;
  ASSERT_EQ(waveInOpen(&device, 0, &format, reinterpret_cast<DWORD_PTR>(&CallbackLog::Proc), log.Instance(),
                       CALLBACK_FUNCTION),
            MMSYSERR_NOERROR);
  CaptureBuffer a(kBufferSize), b(kBufferSize);
  for (CaptureBuffer* buffer : {&a, &b}) {
    ASSERT_EQ(waveInPrepareHeader(device, &buffer->header, kHdr), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(device, &buffer->header, kHdr), MMSYSERR_NOERROR);
  }
  auto position = [device] {
    MMTIME time{};
    time.wType = TIME_BYTES;
    EXPECT_EQ(waveInGetPosition(device, &time, sizeof(MMTIME)), MMSYSERR_NOERROR);
    return time.u.cb;
  };
  EXPECT_EQ(position(), 0u);
  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  // Once the first bytes are in, stop in the middle of the buffer.
  ASSERT_TRUE(WaitUntil([&] { return position() > 0; }));
  ASSERT_EQ(waveInStop(device), MMSYSERR_NOERROR);
  ASSERT_EQ(log.DataCount(), 1u);
  const DWORD stopped = position();
  EXPECT_GT(a.header.dwBytesRecorded, 0u);
  EXPECT_LT(a.header.dwBytesRecorded, kBufferSize);
  EXPECT_EQ(a.header.dwBytesRecorded, stopped) << "every byte counted is in the returned buffer";
  EXPECT_TRUE(b.header.dwFlags & WHDR_INQUEUE);

  {
    // Another reader of the same source gets 300 ms of audio meanwhile: the
    // stopped device would have had as much.
    Capture beside(WAVE_MAPPER, format);
    ASSERT_EQ(beside.OpenResult(), MMSYSERR_NOERROR);
    ASSERT_EQ(beside.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(beside.WaitForSeconds(0.3));
  }
  EXPECT_EQ(position(), stopped) << "the position keeps its value while stopped";
  EXPECT_EQ(b.header.dwBytesRecorded, 0u);

  ASSERT_EQ(waveInStart(device), MMSYSERR_NOERROR);
  EXPECT_TRUE(WaitUntil([&] { return position() > stopped; }));
  ASSERT_EQ(waveInReset(device), MMSYSERR_NOERROR);
  EXPECT_EQ(log.DataCount(), 2u);
  EXPECT_EQ(b.header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_EQ(position(), 0u);
  for (CaptureBuffer* buffer : {&a, &b}) EXPECT_EQ(waveInUnprepareHeader(device, &buffer->header, kHdr), 0u);
  EXPECT_EQ(waveInClose(device), MMSYSERR_NOERROR);
}

TEST_F(PulseWaveIn, ThePipeSourcesSignalArrivesUnchanged) {
  ASSERT_EQ(SetDefaultSource(m_serverDir, "pipe"), 0);
  WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  Capture capture(WAVE_MAPPER, format);
  ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
  {
    PipeWriter writer(m_serverDir + "/pipe", 3 * 44100);
    ASSERT_TRUE(capture.WaitForSeconds(2.5));
  }
  ASSERT_EQ(capture.Reset(), MMSYSERR_NOERROR);
  const PipeRun run = PipeRunFromFrameZero(capture.Log().Captured());
  EXPECT_EQ(run.unbroken, run.signal) << "every frame of the signal, in order";
  EXPECT_GE(run.unbroken, 44100u) << "at least a second of it, unchanged";
}

// The tone of the monitor is what `device` records in its last second.
double DominantFrequencyOf(Capture& capture, DWORD rate) {
  if (!capture.WaitForSeconds(1.3) || capture.Reset() != MMSYSERR_NOERROR) return 0;
  std::vector<double> samples = FirstChannel(capture.Log().Captured(), 1, 16);
  samples.erase(samples.begin(), samples.end() - rate);
  return DominantFrequency(samples, rate);
}

// The process's choice of source, put back to none however the test ends.
class ScopedSourceChoice {
 public:
  explicit ScopedSourceChoice(std::string source) {
    SetRecordingSourceChoice(RecordingSourceChoice{std::move(source), ""});
  }
  ~ScopedSourceChoice() { SetRecordingSourceChoice(std::nullopt); }
  ScopedSourceChoice(const ScopedSourceChoice&) = delete;
  ScopedSourceChoice& operator=(const ScopedSourceChoice&) = delete;
};

// Without a choice of the process's own, device 0 and the mapper record the
// desktop's default source, and follow it when it changes.
TEST_F(PulseWaveIn, WithoutAChoiceDeviceZeroAndTheMapperFollowTheDefaultSource) {
  // The tone's wait listens on the default source: it comes while that is
  // still the monitor.
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  const WAVEFORMATEX format = PcmFormat(1, 22050, 16);
  for (UINT id : {0u, WAVE_MAPPER}) {
    SCOPED_TRACE(id);
    ASSERT_EQ(SetDefaultSource(m_serverDir, "pipe"), 0);
    Capture capture(id, format);
    ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
    ASSERT_EQ(SetDefaultSource(m_serverDir, "virt.monitor"), 0);
    ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
    EXPECT_NEAR(DominantFrequencyOf(capture, 22050), 440.0, kTonePitchTolerance(440.0)) << "moved to the monitor";
  }
}

// With a choice, device 0 and the mapper record the chosen source, by name,
// whatever the desktop's default is or becomes; the default is left alone.
TEST_F(PulseWaveIn, DeviceZeroAndTheMapperRecordTheProcesssChoice) {
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  ASSERT_EQ(SetDefaultSource(m_serverDir, "pipe"), 0);
  ScopedSourceChoice chosen("virt.monitor");
  const WAVEFORMATEX format = PcmFormat(1, 22050, 16);
  for (UINT id : {0u, WAVE_MAPPER}) {
    SCOPED_TRACE(id);
    Capture capture(id, format);
    ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
    ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
    EXPECT_NEAR(DominantFrequencyOf(capture, 22050), 440.0, kTonePitchTolerance(440.0)) << "the chosen monitor";
  }
  EXPECT_EQ(CommandOutput("pactl get-default-source"), "pipe\n");
}

// A chosen source that goes away ends the capture; no other input records in
// its place. One that is not there is not opened.
TEST_F(PulseWaveIn, AChosenSourceThatGoesAwayEndsTheCapture) {
  // A pipe source: PipeWire's PulseAudio service has no null source.
  std::string module = CommandOutput(
      "pactl load-module module-pipe-source source_name=chosen_line file=" + m_serverDir + "/chosen_line");
  while (!module.empty() && std::isspace(static_cast<unsigned char>(module.back()))) module.pop_back();
  ASSERT_FALSE(module.empty());
  ScopedSourceChoice chosen("chosen_line");
  const WAVEFORMATEX format = PcmFormat(1, 8000, 16);
  Capture capture(0, format);
  ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
  ASSERT_EQ(RunCommand("pactl unload-module " + module), 0);
  EXPECT_TRUE(WaitUntil([&] { return waveInStart(capture.Device()) == MMSYSERR_NODRIVER; }));
  EXPECT_EQ(capture.Close(), MMSYSERR_NOERROR);
  Capture missing(WAVE_MAPPER, format);
  EXPECT_EQ(missing.OpenResult(), MMSYSERR_BADDEVICEID);
}

// The peaks a meter hands on, kept for the test's thread.
class PeakLog {
 public:
  WaveInPeakMeter::OnPeak Callback() {
    return [this](float peak) {
      std::lock_guard lock(m_mutex);
      m_peaks.push_back(peak);
      m_arrived.notify_all();
    };
  }
  // Waits (at most 10 s) for `count` peaks; the peaks so far.
  std::vector<float> WaitFor(std::size_t count) {
    std::unique_lock lock(m_mutex);
    m_arrived.wait_for(lock, std::chrono::seconds(10), [&] { return m_peaks.size() >= count; });
    return m_peaks;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<float> m_peaks;
};

// A meter of the chosen source tells its level, the tone's amplitude
// (12000 of 32768), without any sound reaching the program; a meter of a
// source that is not there is not opened.
TEST_F(PulseWaveIn, APeakMeterTellsTheLevelOfTheChosenSource) {
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  ASSERT_EQ(SetDefaultSource(m_serverDir, "pipe"), 0);
  std::optional<ScopedSourceChoice> chosen(std::in_place, "virt.monitor");
  PeakLog log;
  std::unique_ptr<WaveInPeakMeter> meter;
  ASSERT_EQ(OpenWaveInPeakMeter(WAVE_MAPPER, log.Callback(), meter), MMSYSERR_NOERROR);
  const std::vector<float> peaks = log.WaitFor(12);
  ASSERT_GE(peaks.size(), 12u);
  for (std::size_t k = peaks.size() - 5; k < peaks.size(); ++k) EXPECT_NEAR(peaks[k], 12000.0 / 32768, 0.03) << k;
  meter.reset();

  chosen.emplace("no_such_source");
  EXPECT_EQ(OpenWaveInPeakMeter(0, log.Callback(), meter), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(meter, nullptr);
}

TEST_F(PulseWaveIn, TenSecondsOfCaptureHoldAtLeast9Point8Seconds) {
  WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  Capture capture(WAVE_MAPPER, format);
  ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
  std::this_thread::sleep_until(started + std::chrono::seconds(10));
  ASSERT_EQ(capture.Reset(), MMSYSERR_NOERROR);
  EXPECT_GE(capture.Seconds(), 9.8);
  EXPECT_LE(capture.Seconds(), 10.1);
}

// What the desktop's volume controls list: the application's name and icon,
// the stream's own name and its role.
TEST_F(PulseWaveIn, TheStreamsCarryTheApplicationAndTheirNames) {
  SetSoundServerApplication({"Quillmoor录音机 test", "audiotools-recorder"});
  WAVEFORMATEX format = PcmFormat(1, 8000, 16);
  std::optional<Capture> named;
  {
    WaveInStreamName name("波形 test");
    named.emplace(WAVE_MAPPER, format);
  }
  Capture unnamed(WAVE_MAPPER, format);
  ASSERT_EQ(named->OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(unnamed.OpenResult(), MMSYSERR_NOERROR);
  const std::string outputs = CommandOutput("pactl list source-outputs");
  SetSoundServerApplication({});
  auto count = [&outputs](const std::string& property) {
    std::size_t found = 0;
    for (std::size_t at = outputs.find(property); at != std::string::npos; at = outputs.find(property, at + 1)) ++found;
    return found;
  };
  EXPECT_EQ(count("application.name = \"Quillmoor录音机 test\"\n"), 2u) << outputs;
  EXPECT_EQ(count("application.icon_name = \"audiotools-recorder\"\n"), 2u) << outputs;
  EXPECT_EQ(count("media.role = \"production\"\n"), 2u) << outputs;
  EXPECT_EQ(count("media.name = \"波形 test\"\n"), 1u) << outputs;
  EXPECT_EQ(count("media.name = \"Quillmoor录音机 test\"\n"), 1u) << "named after its application";
}

TEST_F(PulseWaveIn, TheConnectionRunsAnOperationToItsEnd) {
  std::unique_ptr<PulseConnection> connection = PulseConnection::Connect();
  ASSERT_NE(connection, nullptr);
  std::string defaultSink;
  auto onInfo = [](pa_context*, const pa_server_info* info, void* sink) {
    if (info != nullptr && info->default_sink_name != nullptr)
      *static_cast<std::string*>(sink) = info->default_sink_name;
  };
  EXPECT_TRUE(connection->Run("pa_context_get_server_info", [&](pa_context* context) {
    return pa_context_get_server_info(context, onInfo, &defaultSink);
  }));
  EXPECT_EQ(defaultSink, "virt");

  PulseConnection::Lock lock(*connection);
  EXPECT_TRUE(connection->IsReadyLocked(lock));
  EXPECT_FALSE(connection->RunLocked(lock, "pa_context_get_server_info", nullptr))
      << "an operation that could not start";
  EXPECT_FALSE(connection->WaitLocked(
      lock, [] { return false; }, PulseConnection::Clock::now() + milliseconds(100)))
      << "ends at its deadline";
  EXPECT_TRUE(connection->WaitLocked(
      lock, [] { return true; }, PulseConnection::Clock::now()));
}

// Points the process at a server directory for one test, and back.
// Once the sink renders, a capture started on its monitor gets its first
// buffer back within a few buffers' worth of audio, counted in the frames the
// player has handed to the server meanwhile: a stream that held its first
// data back, a fragment or a start-up delay of the server's defaults
// (seconds), would let dozens of buffers' worth go by. The player is another
// process and goes on while this one waits for a core: on two cores busy
// with other work that wait alone has let ten buffers' worth go by. The
// bound, twenty buffers (under half a second), lies between the two.
TEST_F(PulseWaveIn, ACaptureStartedOnTheMonitorReturnsItsFirstBufferWithinAFewBuffers) {
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  WAVEFORMATEX format = PcmFormat(2, 44100, 16);
  const std::uint64_t framesPerBuffer = kBufferSize / format.nBlockAlign;
  // The player counts whole chunks: twenty buffers' worth, rounded up to one.
  const std::uint64_t bound =
      (20 * framesPerBuffer + TonePlayer::kChunkFrames - 1) / TonePlayer::kChunkFrames * TonePlayer::kChunkFrames;
  for (int round = 0; round < 3; ++round) {
    Capture capture(0, format);
    ASSERT_EQ(capture.OpenResult(), MMSYSERR_NOERROR);
    const std::uint64_t before = tone->FramesWritten();
    ASSERT_EQ(capture.Start(), MMSYSERR_NOERROR);
    ASSERT_TRUE(capture.Log().WaitForData(1));
    EXPECT_LE(tone->FramesWritten() - before, bound) << "round " << round;
  }
}

// The recorder opens its waveform probe beside the recording, and on
// pulseaudio the two share one connection: closing one device must leave the
// other capturing.
TEST_F(PulseWaveIn, ClosingOneOfTwoDevicesOpenTogetherLeavesTheOtherCapturing) {
  TonePlayer tone;
  Capture recording(0, PcmFormat(2, 44100, 16));
  Capture probe(0, PcmFormat(1, 11025, 16), 1);
  ASSERT_EQ(recording.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(probe.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(recording.Start(), MMSYSERR_NOERROR);
  ASSERT_EQ(probe.Start(), MMSYSERR_NOERROR);
  ASSERT_TRUE(probe.Log().WaitForData(2));
  ASSERT_TRUE(recording.Log().WaitForData(4));

  EXPECT_EQ(probe.Close(), MMSYSERR_NOERROR);
  const std::size_t before = recording.Log().DataCount();
  // A second of 44.1 kHz stereo is 43 buffers.
  ASSERT_TRUE(recording.Log().WaitForData(before + 43));
  for (const CallbackLog::Message& message : recording.Log().Messages()) {
    if (message.message == WIM_DATA) {
      EXPECT_EQ(message.bytesRecorded, kBufferSize);
    }
  }
  ASSERT_EQ(recording.Reset(), MMSYSERR_NOERROR);
  std::vector<double> samples = FirstChannel(recording.Log().Captured(), 2, 16);
  samples.erase(samples.begin(), samples.end() - 44100);
  EXPECT_NEAR(DominantFrequency(samples, 44100), 440.0, kTonePitchTolerance(440.0));
}

// The recorder's waveform probe stays open beside its recording, and the
// recording must get its data as it is captured, all of it.
TEST_F(PulseWaveIn, ARecordingBesideTheProbeHoldsItsWholeTime) {
  std::unique_ptr<TonePlayer> tone = PlayToneAndWaitForTheMonitor();
  Capture probe(0, PcmFormat(1, 11025, 16), 1);
  Capture recording(WAVE_MAPPER, PcmFormat(2, 44100, 16));
  ASSERT_EQ(probe.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(recording.OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(probe.Start(), MMSYSERR_NOERROR);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(recording.Start(), MMSYSERR_NOERROR);
  std::this_thread::sleep_until(started + std::chrono::seconds(3));
  ASSERT_EQ(recording.Reset(), MMSYSERR_NOERROR);
  EXPECT_GE(recording.Seconds(), 2.8);
}

TEST(PulseWaveInWithoutServer, NoDevicesAndOpenFailsPromptly) {
  TemporaryFolder folder;
  const std::string dir = folder.Root().string();
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/home");
  {
    ServerEnvironment environment(dir);
    ScopedWaveInBackend pulse(CreateWaveInBackend(WaveInBackendKind::Pulse));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    WAVEFORMATEX format = PcmFormat(2, 44100, 16);
    HWAVEIN device = nullptr;
    for (UINT id : {0u, 1u, WAVE_MAPPER}) {
      MMRESULT result = waveInOpen(&device, id, &format, 0, 0, CALLBACK_NULL);
      EXPECT_TRUE(result == MMSYSERR_NODRIVER || result == MMSYSERR_BADDEVICEID) << result;
      EXPECT_EQ(device, nullptr);
    }
    EXPECT_EQ(waveInOpen(nullptr, WAVE_MAPPER, &format, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NODRIVER);
    EXPECT_EQ(PulseConnection::Connect(), nullptr);
  }
}

// Makes the server socket of `dir` one that takes connections and never
// says a word.
void ListenSilently(const std::string& dir, int& listener) {
  std::filesystem::create_directories(dir + "/pulse");
  listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir + "/pulse/native";
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::copy(path.begin(), path.end(), address.sun_path);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(listen(listener, 8), 0);
}

TEST(PulseWaveInWithoutServer, AServerThatNeverAnswersGivesNoDriverInsteadOfAHang) {
  TemporaryFolder folder;
  const std::string dir = folder.Root().string();
  ASSERT_FALSE(dir.empty());
  std::filesystem::create_directories(dir + "/home");
  int listener = -1;
  ASSERT_NO_FATAL_FAILURE(ListenSilently(dir, listener));
  {
    ServerEnvironment environment(dir);
    ScopedWaveInBackend pulse(CreateWaveInBackend(WaveInBackendKind::Pulse));
    EXPECT_EQ(waveInGetNumDevs(), 0u);
    WAVEFORMATEX format = PcmFormat(1, 8000, 16);
    HWAVEIN device = nullptr;
    EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
    EXPECT_EQ(device, nullptr);
  }
  close(listener);
}

// A connection that fails says why in the "pulse" trace, under the name of
// the call that failed, and nothing when the trace is off for it.
TEST(PulseWaveInWithoutServer, AFailedConnectionIsTracedByItsCall) {
  // Each trace is taken in a fresh start of the test program that ends with
  // the statement: the folder, and the server that never answers, are made
  // and removed inside it.
  auto connect = [](bool silentServer) {
    TemporaryFolder folder;
    int listener = -1;
    if (silentServer) ListenSilently(folder.Root().string(), listener);
    {
      ServerEnvironment environment(folder.Root().string());
      PulseConnection::Connect(PulseConnection::Clock::now() + milliseconds(300));
    }
    if (listener >= 0) close(listener);
  };
  EXPECT_TRACE("pulse", connect(false),
               ::testing::Eq("audiotools[pulse]: pa_context_connect failed: Connection refused\n"));
  EXPECT_TRACE("pulse", connect(true), ::testing::Eq("audiotools[pulse]: pa_context_connect failed: Timeout\n"));
  EXPECT_TRACE("com", connect(false), ::testing::IsEmpty());
}

// A capture of the monitor, started on a server of the test's own that the
// test then kills.
class PulseWaveInServerLoss : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunCommand("command -v pulseaudio") != 0) GTEST_SKIP() << "no pulseaudio to start";
    ASSERT_TRUE(m_server.Started());
    m_environment.emplace(m_server.Dir());
    m_pulse.emplace(CreateWaveInBackend(WaveInBackendKind::Pulse));
    ASSERT_EQ(SetDefaultSource(m_server.Dir(), "virt.monitor"), 0);
    m_capture.emplace(WAVE_MAPPER, m_format);
    ASSERT_EQ(m_capture->OpenResult(), MMSYSERR_NOERROR);
    ASSERT_EQ(m_capture->Start(), MMSYSERR_NOERROR);
  }

  const WAVEFORMATEX m_format = PcmFormat(2, 44100, 16);
  OwnSoundServer m_server;
  std::optional<ServerEnvironment> m_environment;
  std::optional<ScopedWaveInBackend> m_pulse;
  std::optional<Capture> m_capture;  // closed before the backend goes
};

TEST_F(PulseWaveInServerLoss, KillingTheServerMidCaptureReturnsEveryBuffer) {
  Capture& capture = *m_capture;
  ASSERT_TRUE(capture.Log().WaitForData(4));
  ASSERT_TRUE(m_server.Kill());

  // Both buffers come back and stay back: re-queueing is refused now.
  ASSERT_TRUE(WaitUntil([&] {
    for (CaptureBuffer* buffer : capture.Buffers())
      if (std::atomic_ref<DWORD>(buffer->header.dwFlags).load() & WHDR_INQUEUE) return false;
    return true;
  }));
  CaptureBuffer* first = capture.Buffers().front();
  EXPECT_EQ(waveInStart(capture.Device()), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInAddBuffer(capture.Device(), &first->header, kHdr), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveInStop(capture.Device()), MMSYSERR_NOERROR);
  EXPECT_EQ(capture.Reset(), MMSYSERR_NOERROR);
  EXPECT_EQ(capture.Close(), MMSYSERR_NOERROR);

  EXPECT_EQ(waveInGetNumDevs(), 0u);
  HWAVEIN device = nullptr;
  EXPECT_EQ(waveInOpen(&device, WAVE_MAPPER, &m_format, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
}

TEST_F(PulseWaveInServerLoss, TheObserverOfADeviceHearsItFailAndGetsWhatItsBuffersGot) {
  auto observer = std::make_shared<ObserverLog>();
  std::optional<Capture> observed;
  {
    WaveInObserverScope scope(observer);
    observed.emplace(WAVE_MAPPER, m_format);
  }
  ASSERT_EQ(observed->OpenResult(), MMSYSERR_NOERROR);
  ASSERT_EQ(observed->Start(), MMSYSERR_NOERROR);
  ASSERT_TRUE(observed->Log().WaitForData(4));
  ASSERT_TRUE(m_server.Kill());
  ASSERT_TRUE(observer->WaitForFailure());
  EXPECT_EQ(observed->Reset(), MMSYSERR_NOERROR);
  EXPECT_EQ(observer->Events(), (std::vector<std::string>{"opened 2x44100", "failed"}));
  EXPECT_EQ(observer->Captured(), observed->Log().Captured());
  EXPECT_EQ(observer->LostBytes(), 0u);
  EXPECT_EQ(observed->Close(), MMSYSERR_NOERROR);
}

// A device still open on a server that died holds the connection the devices
// shared; once a server answers again, a new device must get a connection of
// its own and capture.
TEST_F(PulseWaveInServerLoss, ADeviceOpenedAfterTheServerCameBackCaptures) {
  Capture& stranded = *m_capture;
  ASSERT_TRUE(stranded.Log().WaitForData(2));
  ASSERT_TRUE(m_server.Kill());
  ASSERT_TRUE(WaitUntil([&] { return waveInStart(stranded.Device()) == MMSYSERR_NODRIVER; }));

  // The new server answers where the program's environment now points.
  OwnSoundServer second;
  ASSERT_TRUE(second.Started());
  {
    ServerEnvironment moved(second.Dir());
    ASSERT_EQ(SetDefaultSource(second.Dir(), "virt.monitor"), 0);
    TonePlayer tone;
    Capture fresh(WAVE_MAPPER, m_format);
    EXPECT_EQ(fresh.OpenResult(), MMSYSERR_NOERROR);
    EXPECT_EQ(fresh.Start(), MMSYSERR_NOERROR);
    EXPECT_TRUE(fresh.Log().WaitForData(4, 5));
    EXPECT_EQ(fresh.Close(), MMSYSERR_NOERROR);
  }
  EXPECT_EQ(stranded.Close(), MMSYSERR_NOERROR);
}

}  // namespace
