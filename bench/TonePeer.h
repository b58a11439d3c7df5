// SPDX-License-Identifier: GPL-3.0-or-later
// What the capture benchmarks run beside the side they measure, each in a
// process of its own so that no figure includes it: a 440 Hz tone playing
// into the null sink "virt", and parecord --latency-msec=20 recording the
// sink's monitor as the peer. Also the judgement whether the figures of a
// run count.
#pragma once

#include "ChildProgram.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class TonePeer {
 public:
  // Writes `seconds` of the tone into `folder` and starts playing it, waits
  // until the monitor carries it, then starts parecord into `folder`.
  TonePeer(const std::filesystem::path& folder, double seconds);

  // Empty once the tone plays and parecord records; otherwise what failed.
  const std::string& StartProblem() const { return m_startProblem; }
  // parecord's CPU time so far; once stopped, that of its whole run.
  double CpuSeconds() const { return m_peer ? m_peer->CpuSeconds() : -1; }
  // Interrupts parecord and waits for its end.
  void Stop();
  // Why the figures of the run cannot count, empty when they can: parecord
  // did not end cleanly or shows no CPU time in `peerCpuSeconds`, it captured
  // less than 90 % of `runSeconds` of the tone, or `ours` (16-bit stereo at
  // 44100 Hz, what the measured side captured, called `oursName`) holds less
  // than `oursMinimumSeconds` of it.
  std::string Refusal(double peerCpuSeconds, double runSeconds, const char* oursName, const std::vector<char>& ours,
                      double oursMinimumSeconds) const;
  // The same for a run whose measured side captures nothing: parecord's part
  // of Refusal.
  std::string PeerRefusal(double peerCpuSeconds, double runSeconds) const;

 private:
  std::string m_peerFile;
  std::string m_startProblem;
  std::unique_ptr<ChildProgram> m_player;
  std::unique_ptr<ChildProgram> m_peer;
  bool m_peerEnded = false;
};
