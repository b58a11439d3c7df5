// SPDX-License-Identifier: GPL-3.0-or-later
// A test with a private system folder (the registering stand-in is the
// program's wavdest.ax resource), COM initialised, and a check at the end
// that every scripted object was released.
#pragma once

#include <memory>

#include "InstallFixture.h"
#include "ScriptedCom.h"

class ScriptedFixture : public InstallFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A compressor listed under `name` (nullopt: its name cannot be read).
  static MonikerScript Compressor(std::string tag, std::optional<std::u16string> name, CompressorScript compressor);

  std::shared_ptr<CallLog> m_log = std::make_shared<CallLog>();
  LONG m_objectsBefore = 0;
};
