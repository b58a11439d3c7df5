// SPDX-License-Identifier: GPL-3.0-or-later
#include "TonePeer.h"

#include "CaptureCheck.h"

#include <chrono>
#include <thread>

namespace {

// Until the sink has rendered its first block for the player, its monitor
// stays silent for up to its idle block (2 s).
constexpr auto kToneLeadIn = std::chrono::seconds(3);

// A raw file has no header, so the format is spelled out for pacat. The rate and channels repeat
// kToneRate and kToneChannels as text and must change with them.
std::vector<std::string> TonePlayerArguments(const std::string& path) {
  return {"pacat",        "--playback",   "--raw", "--device=virt", "--latency-msec=20", "--format=s16le",
          "--rate=44100", "--channels=2", path};
}

}  // namespace

TonePeer::TonePeer(const std::filesystem::path& folder, double seconds)
    : m_peerFile((folder / "parecord.raw").string()) {
  const std::string toneFile = (folder / "tone.raw").string();
  // Returning here leaves m_player and m_peer null, which is why the other methods test m_peer
  // before using it.
  if (!WriteToneFile(toneFile, seconds)) {
    m_startProblem = "the tone cannot be written";
    return;
  }
  m_player = std::make_unique<ChildProgram>(TonePlayerArguments(toneFile));
  // Waiting before parecord starts keeps the monitor's first silence out of its capture. The wait
  // uses up tone: of 30 s written, about 27 s are left for the run.
  std::this_thread::sleep_for(kToneLeadIn);
  m_peer = std::make_unique<ChildProgram>(
      std::vector<std::string>{"parecord", "--raw", "--latency-msec=20", "--device=virt.monitor", "--format=s16le",
                               "--rate=44100", "--channels=2"},
      m_peerFile);
  if (!m_player->Started() || !m_peer->Started()) m_startProblem = "pacat or parecord did not start";
}

// Stays false when parecord was never made or did not exit with status 0. The player is left
// running until it is destroyed.
void TonePeer::Stop() { m_peerEnded = m_peer && m_peer->Stop(); }

std::string TonePeer::PeerRefusal(double peerCpuSeconds, double runSeconds) const {
  if (!m_peerEnded) return "parecord failed (" + (m_peer ? m_peer->Ending() : std::string("not started")) + ")";
  if (peerCpuSeconds <= 0) return "parecord used no measurable CPU time";
  // For a run of 20 s the peer's file must hold at least 18 s.
  if (const std::string problem = CaptureProblem(FileBytes(m_peerFile), kToneChannels, kToneRate, 0.9 * runSeconds);
      !problem.empty())
    return "parecord's capture is not the tone (" + problem + ")";
  return {};
}

std::string TonePeer::Refusal(double peerCpuSeconds, double runSeconds, const char* oursName,
                              const std::vector<char>& ours, double oursMinimumSeconds) const {
  // The peer is judged first, so its failure is the one reported when both captures are bad.
  if (std::string refusal = PeerRefusal(peerCpuSeconds, runSeconds); !refusal.empty()) return refusal;
  if (const std::string problem = CaptureProblem(ours, kToneChannels, kToneRate, oursMinimumSeconds); !problem.empty())
    return std::string(oursName) + " is not the tone (" + problem + ")";
  return {};
}
