// SPDX-License-Identifier: GPL-3.0-or-later
// COM initialised on the test's thread for the test's scope.
#pragma once

#include "platform/com/com_registry.h"

class ComApartment {
 public:
  ComApartment() { m_hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() {
    if (SUCCEEDED(m_hr)) CoUninitialize();
  }
  HRESULT Result() const { return m_hr; }

 private:
  HRESULT m_hr;
};
