// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/SourceLevelWatch.h"

#include "platform/winmm/WaveInStreamName.h"
#include "recorder/LevelMeter.h"
#include "recorder/PcmLevel.h"
#include "recorder/SoundServerNames.h"

#include <QMetaObject>

#include <algorithm>
#include <cmath>

namespace {

// Opens a peak meter on device 0 and queues its peaks, scaled to PCM range, to the level meter.
// Each Start makes its own Shared, held by the callback and the queued calls, so leftovers of an
// earlier run still find their flag false after a restart.
constexpr UINT kSourceDevice = 0;

}  // namespace

bool SourceLevelWatch::Start() {
  Stop();
  m_meter.Clear();
  auto shared = std::make_shared<Shared>();
  LevelMeter* meter = &m_meter;
  auto onPeak = [shared, meter](float peak) {
    const auto magnitude = static_cast<std::int32_t>(std::lround(std::clamp(peak, 0.0f, 1.0f) * PcmLevel::kFullScale));
    const std::int32_t last = shared->lastHandedOver.load(std::memory_order_relaxed);
    // The initial -1 lets the first peak through whatever its value.
    if (last >= 0 && LevelMeter::ReadsAlike(last, magnitude)) return;
    shared->lastHandedOver.store(magnitude, std::memory_order_relaxed);
    // Qt drops the call should the meter go first.
    QMetaObject::invokeMethod(
        meter,
        [shared, meter, magnitude] {
          // Tested on delivery, since a call queued before Stop() may run after it.
          if (shared->running.load()) meter->ShowPeak(magnitude);
        },
        Qt::QueuedConnection);
  };
  WaveInStreamName name(SoundServerNames::Level().toStdString());
  if (OpenWaveInPeakMeter(kSourceDevice, std::move(onPeak), m_peaks) != MMSYSERR_NOERROR) return false;
  m_shared = std::move(shared);
  return true;
}

void SourceLevelWatch::Stop() {
  if (m_shared) m_shared->running = false;
  m_peaks.reset();
  m_shared.reset();
}
