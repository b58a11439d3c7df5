// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/com_memory.h"

#include <cstdlib>
#include <cstring>

// Allocates task memory with malloc and builds BSTRs on top of it, each one block holding a length
// prefix, the characters and a closing 0. A request for 0 bytes still takes 1, so null means only
// that memory ran out.
LPVOID CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb == 0 ? 1 : cb); }

void CoTaskMemFree(LPVOID pv) { std::free(pv); }

namespace {

// The 32-bit byte length sits right before the characters.
constexpr std::size_t kPrefix = sizeof(std::uint32_t);

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
  std::size_t bytes = static_cast<std::size_t>(ui) * sizeof(OLECHAR);
  // Keeps the byte count within the 32-bit prefix.
  if (bytes > 0xFFFFFFF0u) return nullptr;
  // For `ui` = 3 this is 4 + 6 + 2 = 12 bytes, and the caller gets the address 4 bytes in.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(kPrefix + bytes + sizeof(OLECHAR)));
  if (!block) return nullptr;
  std::uint32_t length = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &length, kPrefix);
  auto* text = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (strIn) std::memcpy(text, strIn, bytes);
  text[ui] = 0;
  return text;
}

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  UINT length = 0;
  while (psz[length]) ++length;
  return SysAllocStringLen(psz, length);
}

void SysFreeString(BSTR bstrString) {
  // free needs the block's start, which lies before the text.
  if (bstrString) CoTaskMemFree(reinterpret_cast<BYTE*>(bstrString) - kPrefix);
}

UINT SysStringLen(BSTR pbstr) {
  if (!pbstr) return 0;
  std::uint32_t length = 0;
  std::memcpy(&length, reinterpret_cast<BYTE*>(pbstr) - kPrefix, kPrefix);
  // Read from the prefix, so embedded zeros count.
  return static_cast<UINT>(length / sizeof(OLECHAR));
}

LPOLESTR CoTaskMemStrDup(const OLECHAR* text) {
  if (!text) return nullptr;
  std::size_t length = 0;
  while (text[length]) ++length;
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((length + 1) * sizeof(OLECHAR)));
  if (copy) std::memcpy(copy, text, (length + 1) * sizeof(OLECHAR));
  return copy;
}
