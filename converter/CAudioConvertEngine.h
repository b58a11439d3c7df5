// SPDX-License-Identifier: GPL-3.0-or-later
// The window's engine on the real AudioConvert component.
//
// The component itself follows AudioConvert's contract (conversion/
// AudioConvert.h): made and used on the GUI thread, with COM initialised
// there first; it installs and registers the WavDest module whenever it is
// asked. Each batch worker converts with a component of its own
// (CAudioConvertWorker), which leaves the module to this one.
#pragma once

#include "conversion/AudioConvert.h"
#include "converter/CConvertEngine.h"

class CAudioConvertEngine final : public CConvertEngine {
 public:
  [[nodiscard]] int PrepareConverter() override { return m_convert.PrepareConverter(); }
  std::vector<std::string> OutputTypes() override;
  // Each with its bit rate or quality, its rate and its channels as the
  // engine's AudioFileSettings describe them.
  std::vector<COutputSetting> Settings(const std::string& type) override;
  std::string DefaultSetting(const std::string& type) override { return m_convert.DefaultSettingName(type); }
  std::string TypeExtension(const std::string& type) override;
  // What the FFmpeg source, which renders every file the WAVE Parser does
  // not take, can open.
  std::vector<std::string> MediaExtensions() override;
  std::unique_ptr<CConvertWorker> CreateWorker() override;

 private:
  AudioConvert m_convert;
};
