// The window's engine on the real AudioConvert component.
//
// Same thread and blocking contract as AudioConvert (conversion/AudioConvert.h):
// made and used on the GUI thread, with COM initialised there first.
#pragma once

#include "conversion/AudioConvert.h"
#include "converter/CConvertEngine.h"

class CAudioConvertEngine final : public CConvertEngine {
 public:
  int PrepareConverter() override { return m_convert.PrepareConverter(); }
  int GetFormatCount() override { return m_convert.GetFormatCount(); }
  std::string GetFormatName(int index) override { return m_convert.GetFormatName(index); }
  int Convert(const std::string& source, const std::string& target, int formatIndex) override {
    return m_convert.Convert(source, target, formatIndex);
  }

 private:
  AudioConvert m_convert;
};
