// Convert over scripted compressors and a scripted graph: the order of the
// steps, the checks before any graph exists, the wait, and what is left of
// the target on every way out.
#include <sys/stat.h>
#include <unistd.h>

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
    source_ = (root_ / "source.wav").string();
    target_ = (root_ / "out" / "target.wav").string();
    fs::create_directories(root_ / "out");
    std::ofstream(source_, std::ios::binary) << "the source";
  }

  static CompressorScript Mp3Compressor() {
    return OneOutputCompressor({Mp3Capability(8000, 1, 8), Mp3Capability(44100, 2, 128), Mp3Capability(48000, 2, 320)});
  }
  std::vector<MonikerScript> Mp3() const { return {Compressor("mp3", u"MPEG Layer-3", Mp3Compressor())}; }

  std::vector<fs::path> OutFolder() const {
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(root_ / "out")) names.push_back(entry.path().filename());
    return names;
  }
  void WriteOldTarget() const { std::ofstream(target_, std::ios::binary) << "old target"; }
  // The target holds `content` and nothing else is in its folder.
  void ExpectOnlyTarget(const std::string& content) const {
    EXPECT_EQ(ReadFile(target_), content);
    EXPECT_EQ(OutFolder(), std::vector<fs::path>{"target.wav"});
  }

  std::shared_ptr<GraphScript> script_ = std::make_shared<GraphScript>();
  std::string source_;
  std::string target_;
};

TEST_F(Convert, BuildsRunsAndWaitsInOrder) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  log_->calls.clear();

  EXPECT_EQ(convert.Convert(source_, target_, 1), 1);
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
      "renderfile:" + source_,
      "setformat:mp3#2.pin1:44100/2/128",
      "run",
      "wait:1000",
      "stop",
  };
  EXPECT_EQ(log_->calls, expected);
  // The writer was given a file of its own beside the target, which took
  // the target's place at the end.
  EXPECT_EQ(fs::path(graph.FileName()).parent_path(), root_ / "out");
  EXPECT_NE(graph.FileName(), target_);
  ExpectOnlyTarget("RIFF scripted WAVE");
}

TEST_F(Convert, ReplacesAnExistingTargetKeepingItsPermissions) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  WriteOldTarget();
  chmod(target_.c_str(), 0640);
  EXPECT_EQ(convert.Convert(source_, target_, 0), 1);
  ExpectOnlyTarget("RIFF scripted WAVE");
  struct stat info {};
  ASSERT_EQ(stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(Convert, NewTargetGetsTheUsualPermissions) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  mode_t old = umask(027);
  int result = convert.Convert(source_, target_, 0);
  umask(old);
  EXPECT_EQ(result, 1);
  struct stat info {};
  ASSERT_EQ(stat(target_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST_F(Convert, WaitsThroughTimeOutsUntilComplete) {
  script_->waits = {{E_ABORT, 0}, {E_ABORT, 0}, {E_ABORT, 0}, {S_OK, EC_COMPLETE}};
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(source_, target_, 2), 1);
  EXPECT_EQ(log_->Count("wait:1000"), 4);
  ExpectOnlyTarget("RIFF scripted WAVE");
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
    script_->waits = c.waits;
    ScriptedCompressors compressors(log_, Mp3());
    ScriptedGraph graph(log_, script_);
    AudioConvert convert;
    WriteOldTarget();
    log_->calls.clear();
    EXPECT_EQ(convert.Convert(source_, target_, 0), 0);
    EXPECT_EQ(log_->Count("wait:1000"), static_cast<int>(c.waits.size()));
    EXPECT_EQ(log_->calls.back(), "stop");
    ExpectOnlyTarget("old target");
  }
}

TEST_F(Convert, FormatIndexOutsideTheListBuildsNoGraph) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  WriteOldTarget();
  for (int index : {-1, 3, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(convert.Convert(source_, target_, index), 0);
  }
  EXPECT_TRUE(log_->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

TEST_F(Convert, WithoutMpegLayer3NothingIsConverted) {
  ScriptedCompressors compressors(log_, {Compressor("ima", u"IMA ADPCM", Mp3Compressor())});
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  WriteOldTarget();
  EXPECT_EQ(convert.Convert(source_, target_, 0), 0);
  EXPECT_TRUE(log_->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

// The current name stays empty without "MPEG Layer-3", and an empty name
// matches a compressor whose name could not be read.
TEST_F(Convert, EmptyCurrentNameMatchesAnUnnamedCompressor) {
  ScriptedCompressors compressors(log_, {Compressor("ima", u"IMA ADPCM", OneOutputCompressor({})),
                                         Compressor("unnamed", std::nullopt, Mp3Compressor())});
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(source_, target_, 0), 1);
  EXPECT_EQ(convert.CurrentCodecName(), "");
  EXPECT_EQ(log_->Count("bind:unnamed#2"), 1);
}

TEST_F(Convert, FailedInstallationBuildsNoGraph) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  PlaceModule(PLAIN_MODULE_FILE);
  WriteOldTarget();
  EXPECT_EQ(convert.Convert(source_, target_, 0), 0);
  EXPECT_TRUE(log_->Starting("create:").empty());
  ExpectOnlyTarget("old target");
}

TEST_F(Convert, TargetThatIsTheSourceIsRefused) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  fs::create_directories(root_ / "sub");
  fs::create_symlink(source_, root_ / "link.wav");
  fs::create_hard_link(source_, root_ / "hard.wav");
  const std::string targets[] = {
      source_,
      (root_ / "." / "source.wav").string(),
      (root_ / "sub" / ".." / "source.wav").string(),
      (root_ / "link.wav").string(),
      (root_ / "hard.wav").string(),
  };
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    EXPECT_EQ(convert.Convert(source_, target, 0), 0);
    EXPECT_EQ(ReadFile(source_), "the source");
  }
  // And the other way round: the source named through a link.
  EXPECT_EQ(convert.Convert((root_ / "link.wav").string(), source_, 0), 0);
  EXPECT_EQ(ReadFile(source_), "the source");
  EXPECT_TRUE(log_->Starting("create:").empty());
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
    *script_ = GraphScript{};
    c.script(*script_);
    ScriptedCompressors compressors(log_, Mp3());
    ScriptedGraph graph(log_, script_);
    AudioConvert convert;
    WriteOldTarget();
    log_->calls.clear();
    EXPECT_EQ(convert.Convert(source_, target_, 0), 0);
    EXPECT_EQ(log_->calls.back(), c.lastCall != nullptr ? c.lastCall : "renderfile:" + source_);
    ExpectOnlyTarget("old target");
  }
}

TEST_F(Convert, CodecThatCannotBeBoundAgainEndsIt) {
  CompressorScript compressor = Mp3Compressor();
  compressor.bindResult = E_OUTOFMEMORY;
  compressor.bindsAllowed = 1;  // the catalogue's bind only
  ScriptedCompressors compressors(log_, {Compressor("mp3", u"MPEG Layer-3", compressor)});
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  WriteOldTarget();
  log_->calls.clear();
  EXPECT_EQ(convert.Convert(source_, target_, 0), 0);
  EXPECT_EQ(log_->calls.back(), "bind:mp3#2");
  ExpectOnlyTarget("old target");
}

TEST_F(Convert, TargetFolderThatCannotTakeAFileEndsIt) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  EXPECT_EQ(convert.Convert(source_, (root_ / "missing" / "target.wav").string(), 0), 0);
  EXPECT_EQ(log_->Count("setfilename:File Writer#1"), 0);
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

// The format goes to every output pin with IAMStreamConfig, not the input;
// that a pin refuses it does not stop the conversion.
TEST_F(Convert, OutputFormatGoesToEveryOutputPin) {
  CompressorScript compressor = Mp3Compressor();
  compressor.pins[0].streamConfig = true;
  compressor.pins.push_back(compressor.pins[1]);
  compressor.pins[1].setFormatResult = E_FAIL;
  ScriptedCompressors compressors(log_, {Compressor("mp3", u"MPEG Layer-3", compressor)});
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  log_->calls.clear();
  EXPECT_EQ(convert.Convert(source_, target_, 5), 1);
  EXPECT_EQ(log_->Starting("setformat:"),
            (std::vector<std::string>{"setformat:mp3#2.pin1:48000/2/320", "setformat:mp3#2.pin2:48000/2/320"}));
}

TEST_F(Convert, TwoCallsBuildTwoIndependentGraphs) {
  ScriptedCompressors compressors(log_, Mp3());
  ScriptedGraph graph(log_, script_);
  AudioConvert convert;
  LONG between = CUnknown::ObjectsAlive();
  EXPECT_EQ(convert.Convert(source_, target_, 0), 1);
  // Nothing of the first call is left.
  EXPECT_EQ(CUnknown::ObjectsAlive(), between);
  EXPECT_EQ(convert.Convert(source_, (root_ / "out" / "second.wav").string(), 1), 1);
  EXPECT_EQ(CUnknown::ObjectsAlive(), between);
  EXPECT_EQ(log_->Starting("create:"),
            (std::vector<std::string>{"create:graph#1", "create:WavDest#1", "create:Parser#1", "create:File Writer#1",
                                      "create:graph#2", "create:WavDest#2", "create:Parser#2",
                                      "create:File Writer#2"}));
  EXPECT_EQ(log_->Starting("bind:"), (std::vector<std::string>{"bind:mp3#1", "bind:mp3#2", "bind:mp3#3"}));
  EXPECT_EQ(log_->Starting("addfilter:graph#2:").size(), 4u);
}

}  // namespace
