// SPDX-License-Identifier: GPL-3.0-or-later
// A batch worker's converter on the real engine: the worker thread's own COM
// apartment and AudioConvert component, which leaves the WavDest module to
// the window's component (WavDestInstallation::kDoneByOwner). A failure
// gives the component's own class of the fault (AudioConvert::LastFailure);
// ReplayGain is measured by the component in its conversion
// (LastLoudness) and an album's combined and written by conversion/
// AlbumGain.h.
//
// Made, used and destroyed on the worker's thread (CConvertWorker.h);
// Stop and Progress from any thread.
#pragma once

#include "conversion/AudioConvert.h"
#include "conversion/CConversionControl.h"
#include "converter/CComApartment.h"
#include "converter/CConvertWorker.h"

class CAudioConvertWorker final : public CConvertWorker {
 public:
  CAudioConvertWorker() : m_convert(WavDestInstallation::kDoneByOwner) {}
  CAudioConvertWorker(const CAudioConvertWorker&) = delete;
  CAudioConvertWorker& operator=(const CAudioConvertWorker&) = delete;

  CConvertResult Convert(const std::string& source, const std::string& target, const ConversionOutput& output,
                         TargetCommit commit) override;
  std::optional<CAlbumGain> CombineAlbumGain(const std::vector<std::shared_ptr<const CTrackLoudness>>& tracks) override;
  ConversionFailure WriteAlbumGain(const std::string& target, const CAlbumGain& album) override;
  void Stop() override { m_control.Stop(); }
  double Progress() const override { return m_control.Progress(); }

 private:
  // First, so that it is made before and ends after every COM object of the
  // component.
  CComApartment m_apartment;
  AudioConvert m_convert;
  CConversionControl m_control;
};
