// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/winmm/WaveInObserver.h"

#include <utility>

namespace {

thread_local const WaveInObserverScope* innermost = nullptr;

}  // namespace

WaveInObserverScope::WaveInObserverScope(std::shared_ptr<WaveInObserver> observer)
    : m_observer(std::move(observer)), m_outer(innermost) {
  // Scopes must end in reverse order of creation, on the thread that made them, because each
  // destructor puts back the pointer its constructor found here.
  innermost = this;
}

WaveInObserverScope::~WaveInObserverScope() { innermost = m_outer; }

std::shared_ptr<WaveInObserver> WaveInObserverScope::Current() {
  return innermost != nullptr ? innermost->m_observer : nullptr;
}
