// SPDX-License-Identifier: GPL-3.0-or-later
// The base of the classes that can be created by name and serialized
// through an archive.
#pragma once

#include "platform/win32/win32_types.h"

#include <memory>

class CArchive;
class CSerializable;

// What the registry knows of a serializable class.
struct CRuntimeClass {
  const char* className;
  UINT schema;
  std::unique_ptr<CSerializable> (*createObject)();
};

class CSerializable {
 public:
  virtual const CRuntimeClass* GetRuntimeClass() const = 0;
  virtual ~CSerializable() = default;
  // Loads or stores the object, as the archive's mode says. May raise the
  // file error.
  virtual void Serialize(CArchive& archive) = 0;
};
