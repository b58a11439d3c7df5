// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedFixture.h"

#include "platform/com/com_registry.h"

// Brackets each test with a count of live CUnknown objects, taken once COM is up and compared
// before it is shut down.
void ScriptedFixture::SetUp() {
  InstallFixture::SetUp();
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  m_objectsBefore = CUnknown::ObjectsAlive();
}

void ScriptedFixture::TearDown() {
  // Compared with the starting count, not zero, so objects older than the test do not matter;
  // scripted classes must be unregistered by now.
  EXPECT_EQ(CUnknown::ObjectsAlive(), m_objectsBefore) << "scripted objects left unreleased";
  CoUninitialize();
  InstallFixture::TearDown();
}

MonikerScript ScriptedFixture::Compressor(std::string tag, std::optional<std::u16string> name,
                                          CompressorScript compressor) {
  MonikerScript script;
  script.tag = std::move(tag);
  script.friendlyName = std::move(name);
  script.compressor = std::move(compressor);
  return script;
}
