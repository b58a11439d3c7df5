// SPDX-License-Identifier: GPL-3.0-or-later
// The process's class registry behind CoCreateInstance.
#include "platform/com/com_registry.h"
#include "platform/com/ComPtr.h"
#include "platform/win32/win32_debug.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_sync.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ClassObjectEntry {
  DWORD cookie;
  CLSID clsid;
  ComPtr<IUnknown> object;
};

// Shared, so that a caller still inside DllGetClassObject keeps the module
// mapped while CoFreeUnusedLibraries drops the registry's reference.
using ModuleHandle = std::shared_ptr<void>;

ModuleHandle Own(void* handle) {
  if (!handle) return nullptr;
  return ModuleHandle(handle, [](void* h) { ::dlclose(h); });
}

ModuleHandle OpenModule(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) DebugTrace("com", "dlopen %s failed: %s", path.c_str(), ::dlerror());
  return Own(handle);
}

// A reference of the registry's own to a module that is loaded: asked for
// by the name the loader knows it by, which the loader matches without
// opening any file.
ModuleHandle KeepModule(HMODULE module, std::string& name) {
  link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !map->l_name[0]) return nullptr;
  name = map->l_name;
  return Own(::dlopen(map->l_name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD));
}

struct LoadedModule {
  std::string path;
  ModuleHandle handle;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  LPFNCANUNLOADNOW canUnloadNow = nullptr;
  // Class-object requests under way, and how many ever began: a module is
  // unloaded only when none was under way or began while its
  // DllCanUnloadNow was asked, since an object made meanwhile is not in
  // the answer.
  std::size_t requestsUnderWay = 0;
  std::uint64_t requestsBegun = 0;
  // Since when DllCanUnloadNow has said S_OK with no request begun, and how
  // many had begun by then: a candidate for unloading once the delay passed.
  std::optional<std::chrono::steady_clock::time_point> unloadableSince;
  std::uint64_t requestsBegunWhenUnloadable = 0;
};

LoadedModule Exports(std::string path, ModuleHandle handle) {
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(::dlsym(handle.get(), "DllGetClassObject"));
  auto canUnloadNow = reinterpret_cast<LPFNCANUNLOADNOW>(::dlsym(handle.get(), "DllCanUnloadNow"));
  LoadedModule module;
  module.path = std::move(path);
  module.handle = std::move(handle);
  module.getClassObject = getClassObject;
  module.canUnloadNow = canUnloadNow;
  return module;
}

struct InprocServerEntry {
  CLSID clsid;
  std::string path;
  std::optional<LoadedModule> server;  // the module that wrote the entry, when it is bound to it
};

// The module whose DllRegisterServer CoCallRegisterServer runs on this thread.
thread_local const LoadedModule* t_registeringModule = nullptr;

struct Registry {
  std::mutex lock;
  std::vector<ClassObjectEntry> classObjects;  // latest registration last
  DWORD nextCookie = 1;
  std::vector<InprocServerEntry> inprocServers;
  std::vector<LoadedModule> modules;
};

// Never destroyed: a module's or a static object's destructor may still
// release COM objects while the process exits.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

struct ThreadState {
  int initCount = 0;
  DWORD model = 0;
};
thread_local ThreadState t_com;

// As long as Windows waits for modules of free-threaded classes: the thread
// that released a module's last object is still running the module's code
// when the count it dropped reaches DllCanUnloadNow.
constexpr std::chrono::minutes kDefaultUnloadDelay{10};

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

LoadedModule* FindModuleLocked(Registry& registry, const std::string& path) {
  for (LoadedModule& module : registry.modules)
    if (module.path == path) return &module;
  return nullptr;
}

LoadedModule* FindModuleLocked(Registry& registry, const ModuleHandle& handle) {
  for (LoadedModule& module : registry.modules)
    if (module.handle == handle) return &module;
  return nullptr;
}

// Puts a module that an entry is bound to among the loaded ones, where its
// requests are counted and CoFreeUnusedLibraries may drop the registry's
// reference (the entry keeps its own).
LoadedModule& ListModuleLocked(Registry& registry, const LoadedModule& server) {
  if (LoadedModule* module = FindModuleLocked(registry, server.handle)) return *module;
  return registry.modules.emplace_back(Exports(server.path, server.handle));
}

// Counts one request as under way on `module`; the caller holds the lock.
LoadedModule BeginRequestLocked(LoadedModule& module) {
  ++module.requestsUnderWay;
  ++module.requestsBegun;
  return module;
}

// Finds the module serving `path`, loading it when needed, and counts a
// request on it until EndModuleRequest. The registry's lock is not held across
// dlopen: a module's constructors may use COM.
HRESULT BeginModuleRequest(const std::string& path, LoadedModule& out) {
  Registry& registry = TheRegistry();
  {
    std::lock_guard guard(registry.lock);
    if (LoadedModule* module = FindModuleLocked(registry, path)) {
      out = BeginRequestLocked(*module);
      return S_OK;
    }
  }
  if (!FileExists(path)) {
    DebugTrace("com", "the server module %s is not there", path.c_str());
    return CO_E_DLLNOTFOUND;
  }
  ModuleHandle handle = OpenModule(path);
  if (!handle) return CO_E_ERRORINDLL;
  LoadedModule loaded = Exports(path, std::move(handle));
  if (!loaded.getClassObject) {
    DebugTrace("com", "the server module %s has no DllGetClassObject", path.c_str());
    return CO_E_ERRORINDLL;
  }
  std::lock_guard guard(registry.lock);
  // Another thread may have loaded it meanwhile; ours then only drops the
  // loader's count.
  LoadedModule* module = FindModuleLocked(registry, path);
  if (!module) module = &registry.modules.emplace_back(std::move(loaded));
  out = BeginRequestLocked(*module);
  return S_OK;
}

// The same for an entry bound to the module that wrote it: that module, as
// loaded, never its path again.
HRESULT BeginBoundRequest(const LoadedModule& server, LoadedModule& out) {
  if (!server.getClassObject) {
    DebugTrace("com", "the server module %s has no DllGetClassObject", server.path.c_str());
    return CO_E_ERRORINDLL;
  }
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  out = BeginRequestLocked(ListModuleLocked(registry, server));
  return S_OK;
}

void EndModuleRequest(const LoadedModule& request) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  for (LoadedModule& module : registry.modules)
    if (module.handle == request.handle) --module.requestsUnderWay;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  DWORD model = dwCoInit & COINIT_APARTMENTTHREADED;
  if (t_com.initCount > 0 && t_com.model != model) return RPC_E_CHANGED_MODE;
  t_com.model = model;
  return t_com.initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (t_com.initCount == 0) return;
  if (--t_com.initCount == 0) CoFreeUnusedLibraries();
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD, LPDWORD lpdwRegister) {
  if (!pUnk || !lpdwRegister) return E_INVALIDARG;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return E_INVALIDARG;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  DWORD cookie = registry.nextCookie++;
  registry.classObjects.push_back({cookie, rclsid, ComPtr<IUnknown>(pUnk)});
  *lpdwRegister = cookie;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD dwRegister) {
  ComPtr<IUnknown> released;  // released after the lock is dropped
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto it = std::find_if(registry.classObjects.begin(), registry.classObjects.end(),
                         [&](const ClassObjectEntry& e) { return e.cookie == dwRegister; });
  if (it == registry.classObjects.end()) return CO_E_OBJNOTREG;
  released = std::move(it->object);
  registry.classObjects.erase(it);
  return S_OK;
}

HRESULT CoRegisterInprocServer(REFCLSID rclsid, LPCSTR modulePath) {
  if (!modulePath || !*modulePath) return E_INVALIDARG;
  std::optional<LoadedModule> server;
  if (t_registeringModule) server = *t_registeringModule;
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  for (InprocServerEntry& entry : registry.inprocServers)
    if (entry.clsid == rclsid) {
      // Objects of the module the entry leaves may still be alive: it is
      // unloaded as any other once its DllCanUnloadNow agrees.
      if (entry.server) ListModuleLocked(registry, *entry.server);
      entry.path = modulePath;
      entry.server = std::move(server);
      return S_OK;
    }
  registry.inprocServers.push_back({rclsid, modulePath, std::move(server)});
  return S_OK;
}

HRESULT CoUnregisterInprocServer(REFCLSID rclsid) {
  Registry& registry = TheRegistry();
  std::lock_guard guard(registry.lock);
  auto it = std::find_if(registry.inprocServers.begin(), registry.inprocServers.end(),
                         [&](const InprocServerEntry& e) { return e.clsid == rclsid; });
  if (it == registry.inprocServers.end()) return S_FALSE;
  if (it->server) ListModuleLocked(registry, *it->server);
  registry.inprocServers.erase(it);
  return S_OK;
}

HRESULT CoCallRegisterServer(HMODULE module, LPFNREGISTERSERVER registerServer) {
  if (!module || !registerServer) return E_INVALIDARG;
  std::string name;
  ModuleHandle handle = KeepModule(module, name);
  if (!handle) return E_UNEXPECTED;
  const LoadedModule registering = Exports(std::move(name), std::move(handle));
  // Restored on the way out, also for a registration that registers another
  // module in turn.
  struct Registering {
    const LoadedModule* outer = std::exchange(t_registeringModule, nullptr);
    ~Registering() { t_registeringModule = outer; }
  } scope;
  t_registeringModule = &registering;
  return registerServer();
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (pvReserved) return E_INVALIDARG;
  if (t_com.initCount == 0) return CO_E_NOTINITIALIZED;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;

  Registry& registry = TheRegistry();
  ComPtr<IUnknown> classObject;
  std::string path;
  std::optional<LoadedModule> server;
  {
    std::lock_guard guard(registry.lock);
    for (auto it = registry.classObjects.rbegin(); it != registry.classObjects.rend(); ++it)
      if (it->clsid == rclsid) {
        classObject = it->object;
        break;
      }
    if (!classObject)
      for (const InprocServerEntry& entry : registry.inprocServers)
        if (entry.clsid == rclsid) {
          path = entry.path;
          server = entry.server;
        }
  }
  if (classObject) return classObject->QueryInterface(riid, ppv);
  if (path.empty()) {
    DebugTrace("com", "class %s is not registered", GuidToString(rclsid).c_str());
    return REGDB_E_CLASSNOTREG;
  }

  LoadedModule module;
  HRESULT hr = server ? BeginBoundRequest(*server, module) : BeginModuleRequest(path, module);
  if (FAILED(hr)) return hr;
  hr = module.getClassObject(rclsid, riid, ppv);
  if (FAILED(hr)) {
    DebugTrace("com", "DllGetClassObject of %s for class %s failed: 0x%08X", path.c_str(), GuidToString(rclsid).c_str(),
               static_cast<unsigned>(hr));
    *ppv = nullptr;
  }
  EndModuleRequest(module);
  return hr;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  ComPtr<IClassFactory> factory;
  HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, factory.ReleaseAndGetVoidAddress());
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(pUnkOuter, riid, ppv);
  if (FAILED(hr)) *ppv = nullptr;
  return hr;
}

void CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD) {
  const std::chrono::milliseconds delay =
      dwUnloadDelay == INFINITE ? kDefaultUnloadDelay : std::chrono::milliseconds(dwUnloadDelay);
  Registry& registry = TheRegistry();
  std::vector<LoadedModule> modules;  // the last references are dropped after the lock
  {
    std::lock_guard guard(registry.lock);
    for (const LoadedModule& module : registry.modules)
      if (module.requestsUnderWay == 0) modules.push_back(module);
  }
  const auto now = std::chrono::steady_clock::now();
  for (const LoadedModule& module : modules) {
    const bool canUnload = module.canUnloadNow && module.canUnloadNow() == S_OK;
    std::lock_guard guard(registry.lock);
    auto it = std::find_if(registry.modules.begin(), registry.modules.end(),
                           [&](const LoadedModule& m) { return m.handle == module.handle; });
    if (it == registry.modules.end()) continue;
    if (!canUnload || it->requestsUnderWay != 0 || it->requestsBegun != module.requestsBegun) {
      it->unloadableSince.reset();
      continue;
    }
    if (!it->unloadableSince || it->requestsBegunWhenUnloadable != it->requestsBegun) {
      it->unloadableSince = now;
      it->requestsBegunWhenUnloadable = it->requestsBegun;
    }
    if (now - *it->unloadableSince >= delay) registry.modules.erase(it);
  }
}

void CoFreeUnusedLibraries() { CoFreeUnusedLibrariesEx(INFINITE, 0); }
