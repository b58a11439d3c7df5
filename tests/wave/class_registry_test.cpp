// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CClassRegistry.h"
#include "wave/CWave.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks the registry that finds and creates serializable classes by name. Registration is
// process-wide and each test does it for itself, so neither depends on the other having run, and
// repeating it has to be harmless.
TEST(CClassRegistry, CWaveIsCreatableByNameWithSchemaOne) {
  CWave::RegisterRuntimeClass();
  CWave::RegisterRuntimeClass();
  const CRuntimeClass* runtimeClass = CClassRegistry::Find("CWave");
  ASSERT_NE(runtimeClass, nullptr);
  EXPECT_STREQ(runtimeClass->className, "CWave");
  EXPECT_EQ(runtimeClass->schema, 1u);

  std::unique_ptr<CSerializable> object = CClassRegistry::CreateObject("CWave");
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetRuntimeClass(), runtimeClass);
  auto* wave = dynamic_cast<CWave*>(object.get());
  ASSERT_NE(wave, nullptr);
  EXPECT_EQ(wave->GetWaveFormat().wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(wave->GetFrameCount(), 0u);
}

TEST(CClassRegistry, UnknownNamesAndTakenNamesAreRefused) {
  CWave::RegisterRuntimeClass();
  EXPECT_EQ(CClassRegistry::Find("CNoSuchClass"), nullptr);
  // Differs from the registered name in case alone, so the lookup must be case-sensitive.
  EXPECT_EQ(CClassRegistry::CreateObject("cwave"), nullptr);
  static const CRuntimeClass impostor{"CWave", 2, nullptr};
  EXPECT_FALSE(CClassRegistry::Register(impostor));
  // Still 1 and not the impostor's 2: the first registration stands.
  EXPECT_EQ(CClassRegistry::Find("CWave")->schema, 1u);
}
