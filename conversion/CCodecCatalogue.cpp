// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion/CCodecCatalogue.h"

#include <string_view>

#include "platform/com/com_registry.h"
#include "platform/com/com_variant.h"
#include "platform/win32/win32_text.h"

namespace {

// Case-insensitive for ASCII letters only: the other bytes of a UTF-8 name
// compare exactly.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Folding ASCII letters does not change the number of bytes, so names of different length can
  // never match.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Both sides are folded to upper case, so "mpeg layer-3" equals "MPEG Layer-3", while digits,
    // punctuation and bytes above 127 must be identical.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

// The "FriendlyName" of a property bag; empty when it cannot be read.
std::string ReadFriendlyName(IPropertyBag& bag) {
  VARIANT value;
  VariantInit(&value);
  std::string name;
  if (SUCCEEDED(bag.Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal != nullptr)
    name = Utf16ToUtf8(std::u16string_view(value.bstrVal, SysStringLen(value.bstrVal)));
  // Frees the string that Read may have allocated, after its text has been copied. VariantInit
  // makes this valid after a failed Read too.
  VariantClear(&value);
  return name;
}

}  // namespace

CCodecCatalogue::~CCodecCatalogue() {
  // Entries are released explicitly from first to last, because the language does not fix the
  // order in which a vector destroys its elements.
  for (auto& entry : m_entries) entry.reset();
}

void CCodecCatalogue::EnumerateCodecs() {
  ComPtr<ICreateDevEnum> deviceEnumerator;
  if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              deviceEnumerator.ReleaseAndGetVoidAddress())) ||
      !deviceEnumerator)
    return;
  ComPtr<IEnumMoniker> monikers;
  // An empty category is reported with the success code S_FALSE and a null enumerator, so the
  // pointer has to be tested as well.
  if (FAILED(deviceEnumerator->CreateClassEnumerator(CLSID_AudioCompressorCategory, monikers.ReleaseAndGetAddressOf(),
                                                     0)) ||
      !monikers)
    return;

  ComPtr<IMoniker> moniker;
  ULONG fetched = 0;
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), &fetched) == S_OK && moniker) {
    // The moniker moves into the entry, so from here on it is reached through entry->Moniker().
    // When the bag cannot be opened, `continue` destroys the entry and the moniker with it.
    auto entry = std::make_unique<CCodecEntry>(std::move(moniker));
    ComPtr<IPropertyBag> bag;
    if (FAILED(entry->Moniker()->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())) ||
        !bag)
      continue;
    entry->SetFriendlyName(ReadFriendlyName(*bag.Get()));
    bag.Reset();
    // Stored before its formats are collected, so a compressor that yields none keeps its place in
    // the list. `entry` is empty after the move, hence back().
    m_entries.push_back(std::move(entry));
    m_entries.back()->CollectOutputFormats();
  }
}

const CCodecEntry* CCodecCatalogue::Entry(int index) const {
  // This accepts the -1 of a failed FindCodec; without the test, the cast below would turn it into
  // a huge index.
  if (index < 0 || index >= Count()) return nullptr;
  return m_entries[static_cast<std::size_t>(index)].get();
}

int CCodecCatalogue::FindCodec(const std::string& name) const {
  for (int index = 0; index < Count(); ++index)
    if (EqualIgnoringAsciiCase(m_entries[static_cast<std::size_t>(index)]->FriendlyName(), name)) return index;
  return -1;
}
