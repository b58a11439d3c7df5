// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/com/CSystemDeviceEnum.h"

#include "platform/com/ComPtr.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Keeps one process-wide table of monikers, each filed under a category and known by a cookie.
// Adding hands out the cookie that removal later needs. Enumerating copies the matching monikers
// under the table's lock into an object of its own, so later additions and removals do not disturb
// a walk in progress.
struct CategoryMember {
  DWORD cookie;
  CLSID category;
  ComPtr<IMoniker> moniker;
};

struct CategoryTable {
  std::mutex lock;
  std::vector<CategoryMember> members;
  DWORD nextCookie = 1;
};

CategoryTable& Categories() {
  // Never deleted, so the table stays usable while static objects are destroyed at exit.
  static CategoryTable* table = new CategoryTable;
  return *table;
}

// A snapshot of one category; its position is not locked (one user).
class CEnumMoniker final : public CUnknown, public IEnumMoniker {
 public:
  explicit CEnumMoniker(std::vector<ComPtr<IMoniker>> monikers) : m_monikers(std::move(monikers)) {}

  COM_UNKNOWN_METHODS(CEnumMoniker, IEnumMoniker)

  HRESULT Next(ULONG celt, IMoniker** rgelt, ULONG* pceltFetched) override {
    // The count may be left out only when at most one moniker is asked for, as the result code
    // then tells enough.
    if (!rgelt || (celt > 1 && !pceltFetched)) return E_POINTER;
    ULONG fetched = 0;
    while (fetched < celt && m_position < m_monikers.size()) {
      rgelt[fetched] = m_monikers[m_position++].Get();
      // The caller gets a reference of its own and must release it.
      rgelt[fetched]->AddRef();
      ++fetched;
    }
    if (pceltFetched) *pceltFetched = fetched;
    return fetched == celt ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG celt) override {
    std::size_t left = m_monikers.size() - m_position;
    // Stops at the end: with three monikers and position 1, skipping 5 moves to 3 and returns
    // S_FALSE.
    m_position += std::min<std::size_t>(celt, left);
    return celt <= left ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_position = 0;
    return S_OK;
  }

 private:
  std::vector<ComPtr<IMoniker>> m_monikers;
  std::size_t m_position = 0;
};

}  // namespace

HRESULT CSystemDeviceEnum::CreateClassEnumerator(REFCLSID clsidDeviceClass, IEnumMoniker** ppEnumMoniker, DWORD) {
  if (!ppEnumMoniker) return E_POINTER;
  *ppEnumMoniker = nullptr;
  std::vector<ComPtr<IMoniker>> monikers;
  {
    CategoryTable& table = Categories();
    std::lock_guard guard(table.lock);
    for (const CategoryMember& member : table.members)
      if (member.category == clsidDeviceClass) monikers.push_back(member.moniker);
  }
  // An empty category gives S_FALSE and a null enumerator, so callers must not rely on SUCCEEDED
  // alone.
  if (monikers.empty()) return S_FALSE;
  *ppEnumMoniker = new CEnumMoniker(std::move(monikers));
  return S_OK;
}

HRESULT DevEnumAddMoniker(REFCLSID category, IMoniker* moniker, DWORD* cookie) {
  if (!moniker || !cookie) return E_POINTER;
  CategoryTable& table = Categories();
  std::lock_guard guard(table.lock);
  *cookie = table.nextCookie++;
  table.members.push_back({*cookie, category, ComPtr<IMoniker>(moniker)});
  return S_OK;
}

HRESULT DevEnumRemoveMoniker(DWORD cookie) {
  // Declared before the guard and so destroyed after it: the moniker's last release, if this is
  // it, runs with the table unlocked.
  ComPtr<IMoniker> released;
  CategoryTable& table = Categories();
  std::lock_guard guard(table.lock);
  auto it = std::find_if(table.members.begin(), table.members.end(),
                         [&](const CategoryMember& m) { return m.cookie == cookie; });
  if (it == table.members.end()) return S_FALSE;
  released = std::move(it->moniker);
  table.members.erase(it);
  return S_OK;
}
