// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComApartment.h"
#include "ScriptedObject.h"

#include "platform/com/CSystemDeviceEnum.h"
#include "platform/com/com_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// {7D1E4B90-2C5A-4F3E-A1B7-6E9D0C8F2A45}: a category only these tests fill.
constexpr CLSID CLSID_TestCategory = {0x7D1E4B90, 0x2C5A, 0x4F3E, {0xA1, 0xB7, 0x6E, 0x9D, 0x0C, 0x8F, 0x2A, 0x45}};
// {A3C5E7F9-1B2D-4E6F-8091-A2B3C4D5E6F7}
constexpr CLSID CLSID_TestDevice = {0xA3C5E7F9, 0x1B2D, 0x4E6F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};

// Goes through the moniker's property bag, as a caller listing devices would. A failed step
// returns a marker text instead of asserting, so the comparison in the test shows which step went
// wrong.
std::u16string FriendlyNameOf(IMoniker* moniker) {
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress())))
    return u"<no bag>";
  VARIANT value;
  VariantInit(&value);
  std::u16string name = u"<unreadable>";
  // The length comes from SysStringLen rather than a terminator, so a zero inside the name would
  // be kept and compared.
  if (SUCCEEDED(bag->Read(u"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR)
    name.assign(value.bstrVal, SysStringLen(value.bstrVal));
  VariantClear(&value);
  return name;
}

// Compares object counts around each test. The test's own smart pointers are gone before TearDown
// runs, while m_com, being a member, keeps COM initialised until after the counts are checked.
class DeviceEnum : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(m_com.Result()));
    // The counters span the whole process, so each test compares against its starting values
    // instead of zero.
    m_objects = CUnknown::ObjectsAlive();
    m_scripted = ScriptedCounts::Alive();
  }
  void TearDown() override {
    EXPECT_EQ(CUnknown::ObjectsAlive(), m_objects) << "a layer object was not released";
    EXPECT_EQ(ScriptedCounts::Alive(), m_scripted) << "a scripted object was not released";
  }

  ComApartment m_com;
  int m_objects = 0;
  int m_scripted = 0;
};

TEST_F(DeviceEnum, EmptyCategoryGivesNoEnumerator) {
  auto devEnum = ComPtr<ICreateDevEnum>::Attach(new CSystemDeviceEnum);
  // Starts as a non-null junk value, so the null check below proves that the call wrote the
  // result.
  IEnumMoniker* monikers = reinterpret_cast<IEnumMoniker*>(1);
  EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_TestCategory, &monikers, 0), S_FALSE);
  EXPECT_EQ(monikers, nullptr);
}

TEST_F(DeviceEnum, ListsAddedMonikersInOrderAndBindsThem) {
  auto devEnum = ComPtr<ICreateDevEnum>::Attach(new CSystemDeviceEnum);
  // The factory's temporary pointer dies with this statement, so from here on the class
  // registration has to keep the factory alive.
  ScopedClass device(CLSID_TestDevice, FactoryFor<CScripted<5>>().Get());
  ComPtr<IMoniker> first, second;
  ASSERT_EQ(CreateDeviceMoniker(u"MPEG Layer-3", CLSID_TestDevice, first.ReleaseAndGetAddressOf()), S_OK);
  ASSERT_EQ(CreateDeviceMoniker(u"CCITT A-Law", CLSID_TestDevice, second.ReleaseAndGetAddressOf()), S_OK);
  DWORD firstCookie = 0, secondCookie = 0;
  ASSERT_EQ(DevEnumAddMoniker(CLSID_TestCategory, first.Get(), &firstCookie), S_OK);
  ASSERT_EQ(DevEnumAddMoniker(CLSID_TestCategory, second.Get(), &secondCookie), S_OK);

  ComPtr<IEnumMoniker> monikers;
  ASSERT_EQ(devEnum->CreateClassEnumerator(CLSID_TestCategory, monikers.ReleaseAndGetAddressOf(), 0), S_OK);
  // Later changes do not reach an enumerator already made.
  EXPECT_EQ(DevEnumRemoveMoniker(secondCookie), S_OK);
  // The cookie is already used up; a second removal reports S_FALSE, not an error.
  EXPECT_EQ(DevEnumRemoveMoniker(secondCookie), S_FALSE);

  IMoniker* got[3] = {};
  ULONG fetched = 0;
  // Asking for three with two in the list gives S_FALSE and a count of 2. The assertion on the
  // count protects the uses of got[0] and got[1] below.
  EXPECT_EQ(monikers->Next(3, got, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 2u);
  EXPECT_EQ(FriendlyNameOf(got[0]), u"MPEG Layer-3");
  EXPECT_EQ(FriendlyNameOf(got[1]), u"CCITT A-Law");

  ComPtr<IScripted> bound;
  // Binding creates the class registered above, hence tag 5 from CScripted<5>.
  ASSERT_EQ(got[0]->BindToObject(nullptr, nullptr, IID_IScripted, bound.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_EQ(bound->Tag(), 5);
  ComPtr<IScripted> another;
  ASSERT_EQ(got[0]->BindToObject(nullptr, nullptr, IID_IScripted, another.ReleaseAndGetVoidAddress()), S_OK);
  EXPECT_NE(bound.Get(), another.Get()) << "every bind makes a new instance";

  ComPtr<IPropertyBag> bag;
  ASSERT_EQ(got[1]->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.ReleaseAndGetVoidAddress()), S_OK);
  VARIANT value;
  VariantInit(&value);
  EXPECT_EQ(bag->Read(u"NoSuchProperty", &value, nullptr), E_INVALIDARG);
  EXPECT_EQ(bag->Read(u"CLSID", &value, nullptr), S_OK);
  EXPECT_EQ(std::u16string(value.bstrVal), u"{A3C5E7F9-1B2D-4E6F-8091-A2B3C4D5E6F7}");
  VariantClear(&value);
  value.vt = VT_BSTR;
  value.bstrVal = SysAllocString(u"Renamed");
  EXPECT_EQ(bag->Write(u"FriendlyName", &value), S_OK);
  // The variant still owns the string after Write, so it is freed here.
  VariantClear(&value);
  EXPECT_EQ(FriendlyNameOf(got[1]), u"CCITT A-Law") << "a written bag does not change the moniker";
  LPOLESTR display = nullptr;
  ASSERT_EQ(got[1]->GetDisplayName(nullptr, nullptr, &display), S_OK);
  EXPECT_EQ(std::u16string(display), u"@device:sw:{A3C5E7F9-1B2D-4E6F-8091-A2B3C4D5E6F7}");
  CoTaskMemFree(display);

  // Next handed out raw pointers that each own a reference, and no smart pointer releases them.
  got[0]->Release();
  got[1]->Release();
  EXPECT_EQ(monikers->Reset(), S_OK);
  EXPECT_EQ(monikers->Skip(5), S_FALSE);
  EXPECT_EQ(DevEnumRemoveMoniker(firstCookie), S_OK);
  // With both monikers removed the category counts as empty again, which
  // EmptyCategoryGivesNoEnumerator also relies on.
  EXPECT_EQ(devEnum->CreateClassEnumerator(CLSID_TestCategory, monikers.ReleaseAndGetAddressOf(), 0), S_FALSE);
}

}  // namespace
