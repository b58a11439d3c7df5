// SPDX-License-Identifier: GPL-3.0-or-later
#include "ComApartment.h"
#include "ScriptedObject.h"

#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_uuids.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// {0F2A6C1D-8B3E-4E57-9A64-3C21D7E5B801}: a class nothing else registers.
constexpr CLSID CLSID_TestOnly = {0x0F2A6C1D, 0x8B3E, 0x4E57, {0x9A, 0x64, 0x3C, 0x21, 0xD7, 0xE5, 0xB8, 0x01}};

// Checks that each test releases the scripted objects it made. The count is taken relative to the
// start of the test, because the counters are shared by the whole process.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(m_com.Result()));
    m_alive = ScriptedCounts::Alive();
  }
  void TearDown() override { EXPECT_EQ(ScriptedCounts::Alive(), m_alive) << "an object was not released"; }

  ComApartment m_com;
  int m_alive = 0;
};

// Runs on a thread of its own, because initialisation is counted per thread and a new thread
// starts with none. The first call must fail for that reason, before the unregistered class
// matters.
TEST(ComInit, CountsPerThreadAndRefusesAnotherModel) {
  std::thread([] {
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // The refused call adds nothing to the count, so two CoUninitialize calls balance the S_OK and
    // S_FALSE above.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
    CoUninitialize();
    CoUninitialize();
    // Failing as at the start shows that the count is back at zero.
    EXPECT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              CO_E_NOTINITIALIZED);
  }).join();
}

TEST_F(Registry, CreatesRegisteredClassAndForgetsItWhenRevoked) {
  void* object = nullptr;
  {
    ScopedClass scoped(CLSID_TestOnly, FactoryFor<CScripted<1>>().Get());
    ASSERT_EQ(scoped.Result(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted, &object), S_OK);
    // Attach takes over the reference CoCreateInstance returned without adding one. The object is
    // released before the class is revoked, as locals are destroyed in reverse order.
    auto scripted = ComPtr<IScripted>::Attach(static_cast<IScripted*>(object));
    EXPECT_EQ(scripted->Tag(), 1);
  }
  EXPECT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted, &object),
            REGDB_E_CLASSNOTREG);
  // The variable still held the address of the released object, so null here shows that a failed
  // call clears it.
  EXPECT_EQ(object, nullptr);
}

// Registers two factories for one class: the newer answers with tag 2 while its scope lasts, then
// the older one with tag 1 is visible again.
TEST_F(Registry, LatestRegistrationCoversARealClassUntilRevoked) {
  ScopedClass first(CLSID_FileWriter, FactoryFor<CScripted<1>>().Get());
  // Declared outside the inner block, so the object from the second factory outlives that
  // factory's registration and is released only when the next create call reuses the pointer.
  ComPtr<IScripted> scripted;
  {
    ScopedClass second(CLSID_FileWriter, FactoryFor<CScripted<2>>().Get());
    ASSERT_EQ(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                               scripted.ReleaseAndGetVoidAddress()),
              S_OK);
    EXPECT_EQ(scripted->Tag(), 2);
  }
  ASSERT_EQ(CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                             scripted.ReleaseAndGetVoidAddress()),
            S_OK);
  EXPECT_EQ(scripted->Tag(), 1);
}

TEST_F(Registry, RefusesWhatItCannotServe) {
  ScopedClass scoped(CLSID_TestOnly, FactoryFor<CScripted<1>>().Get());
  struct Case {
    const char* what;
    // The aggregation case passes the address of `scoped` just to be non-null. It is no COM
    // object, so the request must be refused before anything is called through it.
    IUnknown* outer;
    DWORD context;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {"an interface the class lacks", nullptr, CLSCTX_INPROC_SERVER, &IID_IClassFactory, E_NOINTERFACE},
      {"aggregation", reinterpret_cast<IUnknown*>(&scoped), CLSCTX_INPROC_SERVER, &IID_IUnknown, CLASS_E_NOAGGREGATION},
      {"an out-of-process server", nullptr, CLSCTX_LOCAL_SERVER, &IID_IUnknown, REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    // Reset to junk for each case, so every refusal has to clear the result itself.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_TestOnly, c.outer, c.context, *c.iid, &object), c.expected) << c.what;
    EXPECT_EQ(object, nullptr) << c.what;
  }
  EXPECT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(CoRevokeClassObject(0xFFFFFFF0u), CO_E_OBJNOTREG);
}

// Holds raw pointers on purpose, so that each AddRef and Release is visible and its returned count
// can be checked.
TEST_F(Registry, ReferenceCountsAreExactAndIdentityHolds) {
  ScopedClass scoped(CLSID_TestOnly, FactoryFor<CScripted<3>>().Get());
  int created = ScriptedCounts::created;
  IScripted* scripted = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TestOnly, nullptr, CLSCTX_INPROC_SERVER, IID_IScripted,
                             reinterpret_cast<void**>(&scripted)),
            S_OK);
  EXPECT_EQ(ScriptedCounts::created, created + 1);
  // Creation left one reference, so this makes two.
  EXPECT_EQ(scripted->AddRef(), 2u);

  IPropertyBag* bag = nullptr;
  ASSERT_EQ(scripted->QueryInterface(IID_IPropertyBag, reinterpret_cast<void**>(&bag)), S_OK);
  IUnknown* fromScripted = nullptr;
  IUnknown* fromBag = nullptr;
  ASSERT_EQ(scripted->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromScripted)), S_OK);
  ASSERT_EQ(bag->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&fromBag)), S_OK);
  // COM identity: asking any interface of an object for IUnknown must give the same pointer, even
  // though the two interfaces are separate base classes here.
  EXPECT_EQ(fromScripted, fromBag);
  void* none = reinterpret_cast<void*>(1);
  // A failed query must add no reference, or the counts below would be one too high.
  EXPECT_EQ(bag->QueryInterface(IID_IEnumMoniker, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);

  // scripted (2) + bag + two IUnknowns = 5 references; the last release frees.
  EXPECT_EQ(fromBag->Release(), 4u);
  EXPECT_EQ(fromScripted->Release(), 3u);
  EXPECT_EQ(bag->Release(), 2u);
  EXPECT_EQ(scripted->Release(), 1u);
  // Exactly one scripted object in the process is still alive, this one. Unlike the fixture's
  // check this is absolute, so an object left over from another test would fail it.
  EXPECT_EQ(ScriptedCounts::destroyed + 1, ScriptedCounts::created.load());
  EXPECT_EQ(scripted->Release(), 0u);
}

// Locks are counted for the whole process, so the test checks the change: one up on TRUE, back on
// FALSE.
TEST_F(Registry, LockServerIsCounted) {
  auto factory = FactoryFor<CScripted<1>>();
  LONG before = CUnknown::ServerLocks().load();
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  EXPECT_EQ(CUnknown::ServerLocks().load(), before + 1);
  EXPECT_EQ(factory->LockServer(FALSE), S_OK);
  EXPECT_EQ(CUnknown::ServerLocks().load(), before);
}

}  // namespace
