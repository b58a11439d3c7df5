// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/CClassRegistry.h"

#include <map>
#include <mutex>

namespace {

// Keeps one mutex-guarded map from class name to class description, created on first use.
// Register, Find and CreateObject all reach it through TheTable, and entries are stored as
// pointers, so a registered description must stay alive.
struct Table {
  std::mutex mutex;
  std::map<std::string, const CRuntimeClass*, std::less<>> classes;
};

Table& TheTable() {
  static Table table;
  return table;
}

}  // namespace

bool CClassRegistry::Register(const CRuntimeClass& runtimeClass) {
  if (runtimeClass.className == nullptr) return false;
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  // emplace leaves an existing entry alone, so the pointer comparison below tells a repeat from a
  // clash.
  auto [it, inserted] = table.classes.emplace(runtimeClass.className, &runtimeClass);
  return inserted || it->second == &runtimeClass;
}

const CRuntimeClass* CClassRegistry::Find(const std::string& className) {
  Table& table = TheTable();
  std::lock_guard lock(table.mutex);
  auto it = table.classes.find(className);
  return it == table.classes.end() ? nullptr : it->second;
}

std::unique_ptr<CSerializable> CClassRegistry::CreateObject(const std::string& className) {
  // Find drops the lock before createObject runs.
  const CRuntimeClass* runtimeClass = Find(className);
  if (runtimeClass == nullptr || runtimeClass->createObject == nullptr) return nullptr;
  return runtimeClass->createObject();
}
