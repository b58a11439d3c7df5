// SPDX-License-Identifier: GPL-3.0-or-later
// A batch worker's converter on the real engine: the worker thread's own COM
// apartment and AudioConvert component, which leaves the WavDest module to
// the window's component (WavDestInstallation::kDoneByOwner).
//
// It writes the output it was made with (ConversionOutput.h): riff-mp3 in
// the format index Convert is given, any other type in its own setting.
//
// Made, used and destroyed on the worker's thread (CConvertWorker.h);
// Stop and Progress from any thread.
#pragma once

#include "conversion/AudioConvert.h"
#include "conversion/CConversionControl.h"
#include "converter/CComApartment.h"
#include "converter/CConvertWorker.h"

#include <memory>
#include <utility>

class CAudioConvertWorker final : public CConvertWorker {
 public:
  explicit CAudioConvertWorker(ConversionOutput output = {})
      : m_convert(WavDestInstallation::kDoneByOwner), m_output(std::move(output)) {}
  CAudioConvertWorker(const CAudioConvertWorker&) = delete;
  CAudioConvertWorker& operator=(const CAudioConvertWorker&) = delete;

  // The engine's own class of the fault (AudioConvert::LastFailure).
  CConvertResult Convert(const std::string& source, const std::string& target, int formatIndex) override {
    if (!m_apartment.Initialised()) return {ConversionFailure::kOther};
    const int converted = m_output.type == kRiffMp3Type ? m_convert.Convert(source, target, formatIndex, m_control)
                                                        : m_convert.Convert(source, target, m_output, &m_control);
    return {converted == 1 ? ConversionFailure::kNone : m_convert.LastFailure()};
  }
  // The source's loudness as the last Convert measured it, with ReplayGain
  // on (AlbumGain.h combines an album's); null otherwise. On the worker's
  // thread.
  std::shared_ptr<const CLoudnessMeasurement> LastLoudness() const { return m_convert.LastLoudness(); }
  void Stop() override { m_control.Stop(); }
  double Progress() const override { return m_control.Progress(); }

 private:
  // First, so that it is made before and ends after every COM object of the
  // component.
  CComApartment m_apartment;
  AudioConvert m_convert;
  ConversionOutput m_output;
  CConversionControl m_control;
};
