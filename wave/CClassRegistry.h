// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide table of serializable classes, by run-time class name.
// Every function may be called from any thread.
#pragma once

#include "wave/CSerializable.h"

#include <memory>
#include <string>

class CClassRegistry {
 public:
  CClassRegistry() = delete;

  // Adds the class under its name. Registering the same class again is
  // harmless (true); another class under a taken name is refused (false).
  [[nodiscard]] static bool Register(const CRuntimeClass& runtimeClass);
  // The class registered under `className`, or null.
  static const CRuntimeClass* Find(const std::string& className);
  // A new object of the class registered under `className`, or null.
  static std::unique_ptr<CSerializable> CreateObject(const std::string& className);
};
