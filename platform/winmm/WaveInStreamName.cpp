// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInStreamName.h"

namespace {

thread_local const WaveInStreamName* innermost = nullptr;

}  // namespace

WaveInStreamName::WaveInStreamName(std::string name) : m_name(std::move(name)), m_outer(innermost) { innermost = this; }

WaveInStreamName::~WaveInStreamName() { innermost = m_outer; }

std::string WaveInStreamName::Current() { return innermost != nullptr ? innermost->m_name : std::string(); }
