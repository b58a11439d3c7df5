// SPDX-License-Identifier: GPL-3.0-or-later
// The window's engine on the real AudioConvert component.
//
// The component itself follows AudioConvert's contract (conversion/
// AudioConvert.h): made and used on the GUI thread, with COM initialised
// there first; it installs and registers the WavDest module whenever it is
// asked. Each batch worker converts with a component of its own
// (CAudioConvertWorker), which leaves the module to this one, and writes
// the output set here: SetOutput on the window's thread before a batch's
// workers start, never while they run.
#pragma once

#include "conversion/AudioConvert.h"
#include "converter/CAudioConvertWorker.h"
#include "converter/CConvertEngine.h"
#include "platform/dshow/ffmpeg/FfmpegMediaExtensions.h"

class CAudioConvertEngine final : public CConvertEngine {
 public:
  int PrepareConverter() override { return m_convert.PrepareConverter(); }
  int GetFormatCount() override { return m_convert.GetFormatCount(); }
  std::string GetFormatName(int index) override { return m_convert.GetFormatName(index); }
  // What the FFmpeg source, which renders every file the WAVE Parser does
  // not take, can open.
  std::vector<std::string> MediaExtensions() override { return FfmpegMediaExtensions(); }
  std::unique_ptr<CConvertWorker> CreateWorker() override { return std::make_unique<CAudioConvertWorker>(m_output); }

  // The output type, setting and ReplayGain of the workers made from now on
  // (ConversionOutput.h); riff-mp3 until set, which takes its format from
  // the format index as before.
  void SetOutput(const ConversionOutput& output) { m_output = output; }
  // The settings of an output type, and the one it has when none is chosen
  // (AudioConvert.h).
  std::vector<std::string> GetSettingNames(const std::string& type) { return m_convert.GetSettingNames(type); }
  std::string DefaultSettingName(const std::string& type) { return m_convert.DefaultSettingName(type); }

 private:
  AudioConvert m_convert;
  ConversionOutput m_output;
};
