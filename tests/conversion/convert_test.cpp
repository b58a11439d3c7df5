// SPDX-License-Identifier: GPL-3.0-or-later
// Convert over scripted compressors and a scripted graph: the order of the
// steps, the checks before any graph exists, the wait, and what is left of
// the target on every way out.
#include <climits>
#include <fstream>
#include <functional>

#include "ScriptedFixture.h"
#include "conversion/AudioConvert.h"

namespace fs = std::filesystem;

namespace {

class Convert : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    m_source = (m_root / "source.wav").string();
    m_target = (m_root / "out" / "target.wav").string();
    fs::create_directories(m_root / "out");
    std::ofstream(m_source, std::ios::binary) << "the source";
  }

  static CompressorScript Mp3Compressor() {
    return OneOutputCompressor({Mp3Capability(8000, 1, 8), Mp3Capability(44100, 2, 128), Mp3Capability(48000, 2, 320)});
  }
  std::vector<MonikerScript> Mp3() const { return {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor())}; }

  std::vector<fs::path> OutFolder() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(m_root / "out")) names.push_back(entry.path().filename());
    return names;
  }
  void WriteOldTarget() const { std::ofstream(m_target, std::ios::binary) << "old target"; }
  // The target holds `content` and nothing else is in its folder.
  void ExpectOnlyTarget(const std::string& content) const {
    EXPECT_EQ(ReadFile(m_target), content);
    EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
  }

  std::shared_ptr<GraphScript> m_script = std::make_shared<GraphScript>();
  std::string m_source;
  std::string m_target;
};

TEST_F(Convert, BuildsRunsAndWaitsInOrder) {
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  m_log->calls.clear();

  EXPECT_EQ(convert.Convert(m_source, m_target, 1), 1);
  const std::vector<std::string> expected = {
      "create:graph#1",
      "create:WavDest#1",
      "addfilter:graph#1:WavDest",
      "bind:mp3#2",
      "addfilter:graph#1:ACM Codec",
      "create:Parser#1",
      "addfilter:graph#1:Parser",
      "create:File Writer#1",
      "addfilter:graph#1:File Writer",
      "setfilename:File Writer#1",
      "renderfile:" + m_source,
      "setformat:mp3#2.pin1:44100/2/128",
      "run",
      "wait:1000",
      "stop",
  };
  EXPECT_EQ(m_log->calls, expected);
  // The writer is given the target itself: it writes beside it and leaves
  // nothing else there.
  EXPECT_EQ(graph.FileName(), m_target);
  ExpectOnlyTarget(ScriptedWaveFile(Mp3Capability(44100, 2, 128)));
}

TEST_F(Convert, WaitsThroughTimeOutsUntilComplete) {
  m_script->waits = {{E_ABORT, 0}, {E_ABORT, 0}, {E_ABORT, 0}, {S_OK, EC_COMPLETE}};
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(m_source, m_target, 2), 1);
  EXPECT_EQ(m_log->Count("wait:1000"), 4);
  ExpectOnlyTarget(ScriptedWaveFile(Mp3Capability(48000, 2, 320)));
}

// 1 only for a target whose fmt chunk is the chosen format: a run that
// completed with anything else written there gives 0.
TEST_F(Convert, CompletedRunGivesOneOnlyForATargetInTheChosenFormat) {
  const std::string riffWithout = "RIFF\x04\0\0\0WAVE";
  std::string cut = ScriptedWaveFile(Mp3Capability(44100, 2, 128));
  cut.resize(30);
  const struct {
    const char* what;
    std::string written;
  } cases[] = {
      {"another format", ScriptedWaveFile(Mp3Capability(8000, 1, 8))},
      {"no fmt chunk", riffWithout},
      {"cut inside the fmt chunk", cut},
      {"not RIFF", "ID3 and an MPEG stream"},
      {"nothing", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_script->written = c.written;
    ScriptedCompressors compressors(m_log, Mp3());
    ScriptedGraph graph(m_log, m_script);
    AudioConvert convert;
    EXPECT_EQ(convert.Convert(m_source, m_target, 1), 0);
    EXPECT_EQ(ReadFile(m_target), c.written);
  }
  m_script->written.reset();
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(m_source, m_target, 1), 1);
}

// A run that ends without EC_COMPLETE gives 0, after the graph was stopped,
// and leaves the old target as it was.
TEST_F(Convert, RunEndingOtherwiseGivesZeroAndKeepsTheTarget) {
  struct Case {
    const char* what;
    std::vector<std::pair<HRESULT, LONG>> waits;
  };
  const Case cases[] = {
      {"error abort", {{E_ABORT, 0}, {S_OK, EC_ERRORABORT}}},
      {"user abort", {{S_OK, EC_USERABORT}}},
      {"graph no longer running", {{E_ABORT, 0}, {VFW_E_WRONG_STATE, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_script->waits = c.waits;
    ScriptedCompressors compressors(m_log, Mp3());
    ScriptedGraph graph(m_log, m_script);
    AudioConvert convert;
    WriteOldTarget();
    m_log->calls.clear();
    EXPECT_EQ(convert.Convert(m_source, m_target, 0), 0);
    EXPECT_EQ(m_log->Count("wait:1000"), static_cast<int>(c.waits.size()));
    EXPECT_EQ(m_log->calls.back(), "stop");
    ExpectOnlyTarget("old target");
  }
}

TEST_F(Convert, FormatIndexOutsideTheListBuildsNoGraph) {
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  WriteOldTarget();
  for (int index : {-1, 3, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(convert.Convert(m_source, m_target, index), 0);
  }
  EXPECT_TRUE(m_log->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

TEST_F(Convert, WithoutMpegLayer3NothingIsConverted) {
  ScriptedCompressors compressors(m_log, {Compressor("ima", u"IMA ADPCM", Mp3Compressor())});
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  WriteOldTarget();
  EXPECT_EQ(convert.Convert(m_source, m_target, 0), 0);
  EXPECT_TRUE(m_log->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

// The current name stays empty without "MPEG Layer-3", and an empty name
// matches a compressor whose name could not be read.
TEST_F(Convert, EmptyCurrentNameMatchesAnUnnamedCompressor) {
  ScriptedCompressors compressors(m_log, {Compressor("ima", u"IMA ADPCM", OneOutputCompressor({})),
                                          Compressor("unnamed", std::nullopt, Mp3Compressor())});
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(m_source, m_target, 0), 1);
  EXPECT_EQ(convert.CurrentCodecName(), "");
  EXPECT_EQ(m_log->Count("bind:unnamed#2"), 1);
}

TEST_F(Convert, FailedInstallationBuildsNoGraph) {
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  ShareSystemFolder(true);
  WriteOldTarget();
  EXPECT_EQ(convert.Convert(m_source, m_target, 0), 0);
  EXPECT_TRUE(m_log->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

TEST_F(Convert, TargetThatIsTheSourceIsRefused) {
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  fs::create_directories(m_root / "sub");
  fs::create_symlink(m_source, m_root / "link.wav");
  fs::create_hard_link(m_source, m_root / "hard.wav");
  const std::string targets[] = {
      m_source,
      (m_root / "." / "source.wav").string(),
      (m_root / "sub" / ".." / "source.wav").string(),
      (m_root / "link.wav").string(),
      (m_root / "hard.wav").string(),
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(convert.Convert(m_source, target, 0), 0);
    EXPECT_EQ(ReadFile(m_source), "the source");
  }
  // And the other way round: the source named through a link.
  EXPECT_EQ(convert.Convert((m_root / "link.wav").string(), m_source, 0), 0);
  EXPECT_EQ(ReadFile(m_source), "the source");
  EXPECT_TRUE(m_log->Starting("create:").empty());
}

TEST_F(Convert, FailuresBeforeTheRunEndItAndKeepTheTarget) {
  struct Case {
    const char* what;
    std::function<void(GraphScript&)> script;
    const char* lastCall;
  };
  const Case cases[] = {
      {"no graph", [](GraphScript& s) { s.failGraph = true; }, "create:graph#1"},
      {"no WavDest", [](GraphScript& s) { s.failWavDest = true; }, "create:WavDest#1"},
      {"no parser", [](GraphScript& s) { s.failParser = true; }, "create:Parser#1"},
      {"no File Writer", [](GraphScript& s) { s.failFileWriter = true; }, "create:File Writer#1"},
      {"no file sink", [](GraphScript& s) { s.fileSink = false; }, "addfilter:graph#1:File Writer"},
      {"cannot render", [](GraphScript& s) { s.renderResult = VFW_E_CANNOT_RENDER; }, nullptr},
      {"no media control", [](GraphScript& s) { s.mediaControl = false; }, "setformat:mp3#2.pin1:8000/1/8"},
      {"run fails", [](GraphScript& s) { s.runResult = E_FAIL; }, "stop"},
      {"no media events", [](GraphScript& s) { s.mediaEvent = false; }, "stop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    *m_script = GraphScript{};
    c.script(*m_script);
    ScriptedCompressors compressors(m_log, Mp3());
    ScriptedGraph graph(m_log, m_script);
    AudioConvert convert;
    WriteOldTarget();
    m_log->calls.clear();
    EXPECT_EQ(convert.Convert(m_source, m_target, 0), 0);
    EXPECT_EQ(m_log->calls.back(), c.lastCall != nullptr ? c.lastCall : "renderfile:" + m_source);
    ExpectOnlyTarget("old target");
  }
}

// A codec that cannot be bound again ends the attempt. So does a chain that
// does not run through the codec in the chosen format (the codec took none
// of the source's audio, so intelligent connect gave it straight to
// WavDest): it would copy the source's samples under their own format, and
// is not run. Either way the target stays.
TEST_F(Convert, CodecThatCannotTakeItsPartEndsItAndKeepsTheTarget) {
  const struct {
    const char* what;
    std::function<void(CompressorScript&)> script;
    const char* lastCall;
  } cases[] = {
      {"cannot be bound again",
       [](CompressorScript& c) {
         c.bindResult = E_OUTOFMEMORY;
         c.bindsAllowed = 1;  // the catalogue's bind only
       },
       "bind:mp3#2"},
      {"not in the chain", [](CompressorScript& c) { c.pins[1].carriesFormatSet = false; },
       "setformat:mp3#2.pin1:8000/1/8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CompressorScript compressor = Mp3Compressor();
    c.script(compressor);
    ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", compressor)});
    ScriptedGraph graph(m_log, m_script);
    AudioConvert convert;
    WriteOldTarget();
    m_log->calls.clear();
    EXPECT_EQ(convert.Convert(m_source, m_target, 0), 0);
    EXPECT_EQ(m_log->calls.back(), c.lastCall);
    ExpectOnlyTarget("old target");
  }
}

// The format goes to every output pin with IAMStreamConfig, not the input;
// that a pin refuses it does not stop the conversion.
TEST_F(Convert, OutputFormatGoesToEveryOutputPin) {
  CompressorScript compressor = Mp3Compressor();
  compressor.pins[0].streamConfig = true;
  compressor.pins.push_back(compressor.pins[1]);
  compressor.pins[1].setFormatResult = E_FAIL;
  ScriptedCompressors compressors(m_log, {Compressor("mp3", u"MPEG Layer-3", compressor)});
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  m_log->calls.clear();
  EXPECT_EQ(convert.Convert(m_source, m_target, 5), 1);
  EXPECT_EQ(m_log->Starting("setformat:"),
            (std::vector<std::string>{"setformat:mp3#2.pin1:48000/2/320", "setformat:mp3#2.pin2:48000/2/320"}));
}

TEST_F(Convert, TwoCallsBuildTwoIndependentGraphs) {
  ScriptedCompressors compressors(m_log, Mp3());
  ScriptedGraph graph(m_log, m_script);
  AudioConvert convert;
  LONG between = CUnknown::ObjectsAlive();
  EXPECT_EQ(convert.Convert(m_source, m_target, 0), 1);
  // Nothing of the first call is left.
  EXPECT_EQ(CUnknown::ObjectsAlive(), between);
  EXPECT_EQ(convert.Convert(m_source, (m_root / "out" / "second.wav").string(), 1), 1);
  EXPECT_EQ(CUnknown::ObjectsAlive(), between);
  EXPECT_EQ(
      m_log->Starting("create:"),
      (std::vector<std::string>{"create:graph#1", "create:WavDest#1", "create:Parser#1", "create:File Writer#1",
                                "create:graph#2", "create:WavDest#2", "create:Parser#2", "create:File Writer#2"}));
  EXPECT_EQ(m_log->Starting("bind:"), (std::vector<std::string>{"bind:mp3#1", "bind:mp3#2", "bind:mp3#3"}));
  EXPECT_EQ(m_log->Starting("addfilter:graph#2:").size(), 4u);
}

}  // namespace
