// A scripted mixer installed for one test, with the recorder's handle open.
#pragma once

#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/sim/MixerBackendScripted.h"
#include "recorder/mixer/MixerRoutines.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Line ids of the scripted lines, by what they are.
constexpr DWORD kMicrophoneLine = 0x101;
constexpr DWORD kStereoMixLine = 0x201;
constexpr DWORD kMonoMixLine = 0x301;
constexpr DWORD kCdLine = 0x401;
constexpr DWORD kLineInputLine = 0x501;
constexpr DWORD kOtherAnalogLine = 0x601;

// A test calls Install first; Line and Selected read destination 0 of the topology it sets.
class ScriptedMixerTest : public ::testing::Test {
 protected:
  // Installs a wave-in destination with `sources` and opens the mixer.
  void Install(std::vector<MixerSourceLineState> sources, MixerSelectorType selector = MixerSelectorType::Mux) {
    backend_->SetTopology(ScriptedWaveInMixer(std::move(sources), selector));
    handle_ = OpenMixer();
    ASSERT_NE(handle_, nullptr);
    // Forgets the calls made while opening, so that Calls counts only what the test itself causes.
    backend_->ClearCalls();
  }

  void TearDown() override { CloseMixer(handle_); }

  const MixerSourceLineState& Line(DWORD lineId) const {
    // The copy is kept in a member because Line returns a reference into it. The next call of Line
    // replaces it, so copy a line that must be compared with a later state.
    topology_ = backend_->Topology();
    for (const MixerSourceLineState& line : topology_.destinations[0].sources)
      if (line.lineId == lineId) return line;
    ADD_FAILURE() << "no line " << lineId;
    // Static, so the reference stays valid after the failure is recorded and the test goes on.
    static const MixerSourceLineState none;
    return none;
  }

  std::vector<bool> Selected() const { return backend_->Topology().destinations[0].selected; }

  std::size_t Calls(MixerFunction function, std::optional<DWORD> query = std::nullopt) const {
    return backend_->CountCalls(function, query);
  }

  std::shared_ptr<MixerBackendScripted> backend_ = std::make_shared<MixerBackendScripted>();
  // Built from backend_, so it must be declared after it; it is also destroyed first.
  ScopedMixerBackend scope_{backend_};
  HMIXER handle_ = nullptr;

 private:
  mutable MixerTopology topology_;
};
