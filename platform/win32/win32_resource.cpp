// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_resource.h"

#include <cstdlib>
#include <list>
#include <mutex>
#include <optional>
#include <string>

struct HRSRC__ {
  std::string type;  // a key, see ResourceKey
  std::string name;
  const void* data;
  DWORD size;
};

namespace {

std::optional<WORD> ParseNumericName(LPCSTR name) {
  if (name[0] != '#' || name[1] == '\0') return std::nullopt;
  unsigned long value = 0;
  for (const char* p = name + 1; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<WORD>(value);
}

// One spelling per resource name: "#<number>" for numbers, upper case for
// texts, so that MAKEINTRESOURCEA(1016), "#1016", "bin" and "BIN" all find
// what they name on Windows.
// The number is appended to a "#" string, not written "#" + the number:
// GCC 12 at -O3 takes that operator+ for an overlapping copy and warns
// (-Wrestrict, GCC bug 105329).
std::string ResourceKey(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return std::string("#").append(std::to_string(reinterpret_cast<UINT_PTR>(name)));
  if (auto id = ParseNumericName(name)) return std::string("#").append(std::to_string(*id));
  std::string key(name);
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

struct ResourceTable {
  std::mutex mutex;
  std::list<HRSRC__> entries;  // a list, so that handed-out handles stay valid
};

ResourceTable& Table() {
  static ResourceTable table;
  return table;
}

}  // namespace

void RegisterEmbeddedResource(LPCSTR type, LPCSTR name, const void* data, DWORD size) {
  ResourceTable& table = Table();
  std::lock_guard lock(table.mutex);
  std::string typeKey = ResourceKey(type);
  std::string nameKey = ResourceKey(name);
  for (HRSRC__& entry : table.entries) {
    if (entry.type == typeKey && entry.name == nameKey) {
      entry.data = data;
      entry.size = size;
      return;
    }
  }
  table.entries.push_back(HRSRC__{std::move(typeKey), std::move(nameKey), data, size});
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (module != nullptr || name == nullptr || type == nullptr) return nullptr;
  std::string typeKey = ResourceKey(type);
  std::string nameKey = ResourceKey(name);
  ResourceTable& table = Table();
  std::lock_guard lock(table.mutex);
  for (HRSRC__& entry : table.entries)
    if (entry.type == typeKey && entry.name == nameKey) return &entry;
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) { return resource != nullptr ? resource->size : 0; }

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  return resource != nullptr ? const_cast<void*>(resource->data) : nullptr;
}

LPVOID LockResource(HGLOBAL data) { return data; }
