// SPDX-License-Identifier: GPL-3.0-or-later
// COM initialised on the constructing thread as a single-threaded apartment
// for the object's life: the program's GUI thread holds one for the whole
// run, each batch worker one for its own.
#pragma once

#include "platform/com/com_registry.h"

class CComApartment {
 public:
  CComApartment() : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~CComApartment() {
    if (m_initialised) CoUninitialize();
  }
  CComApartment(const CComApartment&) = delete;
  CComApartment& operator=(const CComApartment&) = delete;

  bool Initialised() const { return m_initialised; }

 private:
  bool m_initialised;
};
