// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInStreamName.h"

#include "platform/winmm/SoundServerApplication.h"

namespace {

thread_local const WaveInStreamName* innermost = nullptr;

}  // namespace

// Remembers the scope it hides, so scopes must end innermost first and on their own thread.
WaveInStreamName::WaveInStreamName(std::string name) : m_name(std::move(name)), m_outer(innermost) { innermost = this; }

WaveInStreamName::~WaveInStreamName() { innermost = m_outer; }

std::string WaveInStreamName::Current() { return innermost != nullptr ? innermost->m_name : std::string(); }

// A scope with an empty name hides any outer name too, so the stream falls back to the
// application's.
std::string WaveInStreamName::ForNewStream() {
  std::string name = Current();
  return name.empty() ? CurrentSoundServerApplication().name : name;
}
