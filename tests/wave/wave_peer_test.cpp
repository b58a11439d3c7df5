// SPDX-License-Identifier: GPL-3.0-or-later
// Readers that no one here wrote take what SaveAs writes.
#include "WaveTestFiles.h"

#include "wave/CWave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// The standard output of a shell command; the names passed in are the test
// folder's own and need no quoting.
std::string Output(const std::string& command) {
  // The command's exit status is dropped, so a failing tool shows up only as missing or short
  // output. A pipe that cannot be opened gives an empty string too.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return {};
  std::string text;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, got);
  return text;
}

// The shell prints a path or name for a command it finds and nothing on standard output otherwise,
// so empty output means the tool is absent.
bool HasTool(const char* tool) { return !Output(std::string("command -v ") + tool).empty(); }

// Tools end their answer with a newline, which std::to_string does not produce, so the two would
// never compare equal untrimmed.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class CWavePeer : public testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp and keeps the test body from running. One missing tool skips
  // every test of the fixture, even those that use a different tool.
  void SetUp() override {
    for (const char* tool : {"sox", "ffmpeg", "python3"})
      if (!HasTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
  }
  TemporaryFolder folder;
};

// An odd frame count catches a pad byte or a wrong size field.
constexpr DWORD kFrames = 12345;

}  // namespace

TEST_F(CWavePeer, SoxReportsTheSameFormatAndSampleCount) {
  for (const Triple& t : AllTriples()) {
    SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.bits << " bits");
    std::string name = folder.Path("sox.wav");
    PatternWave(t.channels, t.rate, t.bits, kFrames).SaveAs(name);
    EXPECT_EQ(Trimmed(Output("sox --i -c " + name)), std::to_string(t.channels));
    EXPECT_EQ(Trimmed(Output("sox --i -r " + name)), std::to_string(t.rate));
    EXPECT_EQ(Trimmed(Output("sox --i -b " + name)), std::to_string(t.bits));
    EXPECT_EQ(Trimmed(Output("sox --i -s " + name)), std::to_string(kFrames));
  }
}

TEST_F(CWavePeer, FfmpegDecodesExactlyTheData) {
  for (const Triple& t : AllTriples()) {
    SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.bits << " bits");
    std::string name = folder.Path("ffmpeg.wav");
    CWave wave = PatternWave(t.channels, t.rate, t.bits, kFrames);
    wave.SaveAs(name);
    // WAV stores 8-bit samples unsigned and 16-bit samples signed and little-endian. Asking for
    // the same encoding makes the decoder's output comparable byte for byte with the wave's data.
    const char* raw = t.bits == 8 ? "u8" : "s16le";
    std::string decoded = Output("ffmpeg -nostdin -v error -i " + name + " -f " + raw + " -c:a pcm_" + raw + " -");
    // A wrong length ends the test here. For stereo at 16 bits the expected size is 12345 * 4 =
    // 49380 bytes.
    ASSERT_EQ(decoded.size(), wave.GetDataSize());
    EXPECT_EQ(decoded, std::string(reinterpret_cast<const char*>(wave.GetData()), wave.GetDataSize()));
  }
}

TEST_F(CWavePeer, PythonWaveReadsTheSameFrames) {
  const std::string script = folder.Path("read.py");
  {
    // The inner scope closes the script, and so flushes it to disk, before python3 is started on
    // it.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(script.c_str(), "w"), std::fclose);
    // The script flushes the text layer before writing to sys.stdout.buffer, since that write
    // bypasses the text buffer and the samples could otherwise come out ahead of the numbers.
    // getsampwidth counts bytes, hence the * 8.
    std::fputs(
        "import sys, wave\n"
        "with wave.open(sys.argv[1], 'rb') as w:\n"
        "    print(w.getnchannels(), w.getframerate(), w.getsampwidth() * 8, w.getnframes())\n"
        "    sys.stdout.flush()\n"
        "    sys.stdout.buffer.write(w.readframes(w.getnframes()))\n",
        out.get());
  }
  for (const Triple& t : AllTriples()) {
    SCOPED_TRACE(testing::Message() << t.channels << " ch " << t.rate << " Hz " << t.bits << " bits");
    std::string name = folder.Path("python.wav");
    CWave wave = PatternWave(t.channels, t.rate, t.bits, kFrames);
    wave.SaveAs(name);
    std::string output = Output("python3 " + script + " " + name);
    // Only the first newline separates the text from the samples; later bytes of value 0x0a belong
    // to the data.
    std::size_t newline = output.find('\n');
    ASSERT_NE(newline, std::string::npos);
    EXPECT_EQ(output.substr(0, newline), std::to_string(t.channels) + " " + std::to_string(t.rate) + " " +
                                             std::to_string(t.bits) + " " + std::to_string(kFrames));
    EXPECT_EQ(output.substr(newline + 1),
              std::string(reinterpret_cast<const char*>(wave.GetData()), wave.GetDataSize()));
  }
}
