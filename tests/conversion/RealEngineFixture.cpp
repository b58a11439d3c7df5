// SPDX-License-Identifier: GPL-3.0-or-later
#include "RealEngineFixture.h"

#include <algorithm>

#include "platform/com/com_registry.h"
#include "platform/dshow/system_filters.h"

namespace fs = std::filesystem;

// Builds on the base fixture's private folder: its SetUp runs first and its TearDown last, with
// COM initialised and shut down between them.
void RealEngineFixture::SetUp() {
  InstallFixture::SetUp();
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  RegisterSystemFilters();
  fs::create_directories(m_root / "out");
}

void RealEngineFixture::TearDown() {
  CoUninitialize();
  InstallFixture::TearDown();
}

std::vector<fs::path> RealEngineFixture::OutFolder() const {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(m_root / "out")) names.push_back(entry.path().filename());
  // Directory iteration has no defined order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}
