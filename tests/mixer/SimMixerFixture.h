// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted mixer installed for one test, with the recorder's handle open.
#pragma once

#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/sim/SimMixerBackend.h"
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

// The lines exist only after Install, which a test calls before it uses Line, Selected or Calls.
class SimMixerTest : public ::testing::Test {
 protected:
  // Installs a wave-in destination with `sources` and opens the mixer.
  void Install(std::vector<MixerSourceLineState> sources, MixerSelectorType selector = MixerSelectorType::Mux) {
    // The topology goes in before the mixer is opened, so the handle is opened on the lines the
    // test asked for.
    m_backend->SetTopology(SimWaveInMixer(std::move(sources), selector));
    m_handle = OpenMixer();
    ASSERT_NE(m_handle, nullptr);
    m_backend->ClearCalls();
  }

  void TearDown() override { CloseMixer(m_handle); }

  const MixerSourceLineState& Line(DWORD lineId) const {
    // Line hands out a reference into this stored copy. It shows the state at the time of the
    // call, and a second call overwrites it.
    m_topology = m_backend->Topology();
    for (const MixerSourceLineState& line : m_topology.destinations[0].sources)
      if (line.lineId == lineId) return line;
    ADD_FAILURE() << "no line " << lineId;
    // ADD_FAILURE does not end the test, so a line that outlives the call is still needed here.
    static const MixerSourceLineState none;
    return none;
  }

  std::vector<bool> Selected() const { return m_backend->Topology().destinations[0].selected; }

  std::size_t Calls(MixerFunction function, std::optional<DWORD> query = std::nullopt) const {
    return m_backend->CountCalls(function, query);
  }

  std::shared_ptr<SimMixerBackend> m_backend = std::make_shared<SimMixerBackend>();
  // Takes m_backend in its initializer and therefore has to stay below it.
  ScopedMixerBackend m_scope{m_backend};
  HMIXER m_handle = nullptr;

 private:
  mutable MixerTopology m_topology;
};
