// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedCom.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/com/com_memory.h"
#include "platform/com/com_variant.h"
#include "platform/win32/win32_guid.h"
#include "platform/win32/win32_text.h"

// Plays the COM objects a conversion engine talks to, each answering from a script and logging
// what matters to one CallLog. ScopedClass registers factories whose creators build two families.
// The device enumerator leads to monikers, which bind to compressors with pins; the graph and its
// three filters share one GraphState. The families meet in LatestFormatSet: a pin's SetFormat
// stores the format there, and the graph puts it in the file it writes. That file appears when
// SetFileName and a successful Run are followed by a wait that yields EC_COMPLETE.
int CallLog::Count(const std::string& call) const {
  int count = 0;
  for (const std::string& c : calls)
    if (c == call) ++count;
  return count;
}

// Searching backwards from position 0 can match only at the start, so `prefix` further inside a
// call does not count. An empty prefix returns the whole log.
std::vector<std::string> CallLog::Starting(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& c : calls)
    if (c.rfind(prefix, 0) == 0) found.push_back(c);
  return found;
}

// On success the count goes from one to two and back to one, so the caller holds the sole
// reference. When QueryInterface fails, the Release drops the last reference and the object goes
// away, so callers can pass a fresh `new` without cleaning up.
HRESULT HandOut(IUnknown* object, REFIID riid, void** ppv) {
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

namespace {

// The bridge between COM creation and a plain function: every CreateInstance runs the creator
// again, so one registration can yield many objects, or a scripted failure.
class CScriptedFactory final : public CUnknown, public IClassFactory {
 public:
  explicit CScriptedFactory(ScopedClass::Creator creator) : m_creator(std::move(creator)) {}
  COM_UNKNOWN_METHODS(CScriptedFactory, IClassFactory)
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object would have to forward its IUnknown to the outer one, which the scripted
    // objects cannot do.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return m_creator(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ScopedClass::Creator m_creator;
};

// The format a scripted compressor pin took last, for the File Writer.
std::vector<BYTE>& LatestFormatSet() {
  // One vector for the whole process, because the pin that writes it and the graph that reads it
  // are created by separate classes. It is empty until a pin first keeps a format, and each later
  // one replaces it.
  static std::vector<BYTE> format;
  return format;
}

// RIFF sizes are stored with the lowest byte first: 44100 is 0xAC44 and becomes 44 AC 00 00. Bits
// above the 32nd are dropped.
std::string Le32(std::size_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The RIFF size counts what follows its own field: 4 for "WAVE", 8 for the fmt header, the format
// block, and 8 for the data header. An 18-byte block gives 38, in a file of 46 bytes. The data
// chunk is empty, so the file carries a format but no sound.
std::string WaveFileWith(const std::vector<BYTE>& format) {
  const std::string chunk(format.begin(), format.end());
  return "RIFF" + Le32(4 + 8 + chunk.size() + 8) + "WAVEfmt " + Le32(chunk.size()) + chunk + "data" + Le32(0);
}

// Bits per sample is 0 because MP3 has no fixed sample size, and the last 0 says that no extra
// bytes follow the structure. That agrees with the users of this function, which copy exactly
// sizeof(WAVEFORMATEX).
WAVEFORMATEX FormatOf(const CapabilityScript& capability) {
  return WAVEFORMATEX{
      WAVE_FORMAT_MPEGLAYER3, capability.channels, capability.samplesPerSec, capability.avgBytesPerSec, 1, 0, 0};
}

// Stands in the pUnk of the media types that the pins hand out, so that a
// media type that is not freed shows in ObjectsAlive.
class CToken final : public CUnknown, public IUnknown {
 public:
  COM_UNKNOWN_METHODS(CToken, IUnknown)
};

// ---- Compressors ----------------------------------------------------------

class CScriptedBag final : public CUnknown, public IPropertyBag {
 public:
  explicit CScriptedBag(std::optional<std::u16string> name) : m_name(std::move(name)) {}
  COM_UNKNOWN_METHODS(CScriptedBag, IPropertyBag)
  HRESULT Read(LPCOLESTR property, VARIANT* value, IErrorLog*) override {
    // A script without a name fails in the same way as a request for any other property, and
    // `value` is then left untouched.
    if (!m_name || std::u16string_view(property) != u"FriendlyName") return E_INVALIDARG;
    value->vt = VT_BSTR;
    // The length is passed explicitly, so the string needs no terminator. The BSTR belongs to the
    // caller, who frees it by clearing the VARIANT.
    value->bstrVal = SysAllocStringLen(m_name->data(), static_cast<UINT>(m_name->size()));
    return S_OK;
  }
  HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

 private:
  std::optional<std::u16string> m_name;
};

// Each enumerator has its own position over the compressor's pin objects, so two enumerations do
// not disturb each other and both reach the same pins, with whatever format those have kept.
class CScriptedEnumPins final : public CUnknown, public IEnumPins {
 public:
  explicit CScriptedEnumPins(std::vector<ComPtr<IPin>> pins) : m_pins(std::move(pins)) {}
  COM_UNKNOWN_METHODS(CScriptedEnumPins, IEnumPins)
  HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override {
    ULONG given = 0;
    while (given < count && m_next < m_pins.size()) m_pins[m_next++].CopyTo(&out[given++]);
    if (fetched != nullptr) *fetched = given;
    // S_FALSE means fewer than asked, not an error: asking for 3 of 2 pins fills two places, sets
    // `fetched` to 2 and returns S_FALSE.
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // The position may pass the end; Next compares it with the size first and then hands out
    // nothing.
    m_next += count;
    return m_next <= m_pins.size() ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    m_next = 0;
    return S_OK;
  }

 private:
  std::vector<ComPtr<IPin>> m_pins;
  std::size_t m_next = 0;
};

// Pins answer IAMStreamConfig only when scripted to.
class CScriptedPin final : public CUnknown, public IPin, public IAMStreamConfig {
 public:
  CScriptedPin(std::shared_ptr<CallLog> log, std::string name, PinScript script)
      : m_log(std::move(log)), m_name(std::move(name)), m_script(std::move(script)) {}

  // The class always derives from IAMStreamConfig, so the interface has to be hidden here, before
  // the general lookup would find it. That is why this class writes out its IUnknown methods
  // instead of using the macro.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IAMStreamConfig && !m_script.streamConfig) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return CUnknown::QueryInterfaces<CScriptedPin, IPin, IAMStreamConfig>(this, riid, ppv);
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Disconnect() override { return S_FALSE; }
  HRESULT ConnectedTo(IPin** pin) override {
    *pin = nullptr;
    return VFW_E_NOT_CONNECTED;
  }
  // Reports the format that SetFormat kept, so a caller can read back what the connection carries
  // after setting it. Before that the pin counts as unconnected. The format block is a new
  // allocation that the caller frees; pUnk is null here, unlike in the types from GetStreamCaps.
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) override {
    if (m_carried.empty()) return VFW_E_NOT_CONNECTED;
    *type = AM_MEDIA_TYPE{MEDIATYPE_Audio,
                          MEDIASUBTYPE_MP3,
                          TRUE,
                          FALSE,
                          1,
                          FORMAT_WaveFormatEx,
                          nullptr,
                          static_cast<ULONG>(m_carried.size()),
                          static_cast<BYTE*>(CoTaskMemAlloc(m_carried.size()))};
    std::memcpy(type->pbFormat, m_carried.data(), m_carried.size());
    return S_OK;
  }
  HRESULT QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  HRESULT QueryDirection(PIN_DIRECTION* direction) override {
    *direction = m_script.direction;
    return S_OK;
  }
  HRESULT QueryId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
  HRESULT EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  HRESULT EndOfStream() override { return S_OK; }

  HRESULT SetFormat(AM_MEDIA_TYPE* type) override {
    WAVEFORMATEX format{};
    // A missing or too short block leaves `format` zeroed, so the call is still logged, as 0/0/0.
    if (type != nullptr && type->pbFormat != nullptr && type->cbFormat >= sizeof format)
      std::memcpy(&format, type->pbFormat, sizeof format);
    // Logged before the result is decided, so refused formats show as well. The last number is
    // kilobits per second: 16000 bytes per second times 8 over 1000 is 128, giving
    // "setformat:a#1.pin1:44100/2/128" for the second pin of compressor "a#1".
    m_log->Add("setformat:" + m_name + ":" + std::to_string(format.nSamplesPerSec) + "/" +
               std::to_string(format.nChannels) + "/" + std::to_string(format.nAvgBytesPerSec * 8 / 1000));
    // Three conditions must hold before the pin counts as connected. A script that accepts the
    // format but has carriesFormatSet false leaves both the pin and the shared format as they
    // were.
    if (SUCCEEDED(m_script.setFormatResult) && m_script.carriesFormatSet && type != nullptr) {
      // Keeps the whole block of cbFormat bytes, including any that follow the WAVEFORMATEX, so a
      // codec's extra data reaches the written file too.
      m_carried.assign(type->pbFormat, type->pbFormat + type->cbFormat);
      LatestFormatSet() = m_carried;
    }
    return m_script.setFormatResult;
  }
  HRESULT GetFormat(AM_MEDIA_TYPE**) override { return E_NOTIMPL; }
  HRESULT GetNumberOfCapabilities(int* count, int* size) override {
    // A scripted failure leaves both outputs unset, so the caller must check the result before
    // reading them.
    if (FAILED(m_script.countResult)) return m_script.countResult;
    *count = static_cast<int>(m_script.capabilities.size());
    *size = m_script.capabilitySize;
    return S_OK;
  }
  HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override {
    *type = nullptr;
    // An index outside the list gives S_FALSE with a null type; S_FALSE passes SUCCEEDED, so a
    // caller has to look for S_OK or test the pointer.
    if (index < 0 || index >= static_cast<int>(m_script.capabilities.size())) return S_FALSE;
    const CapabilityScript& capability = m_script.capabilities[static_cast<std::size_t>(index)];
    // Leaves before anything is allocated: `type` is null and `caps` untouched, so the caller has
    // nothing to free for this entry and can go on to the next index.
    if (FAILED(capability.result)) return capability.result;
    // The whole record the pin said it has: a caller with a smaller buffer
    // is caught by AddressSanitizer.
    std::memset(caps, 0xAB, static_cast<std::size_t>(m_script.capabilitySize));

    // The caller takes over three things: this format block, the token in pUnk and the
    // AM_MEDIA_TYPE itself. The first two have to be let go before the structure that points to
    // them.
    auto* format = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
    *format = FormatOf(capability);
    auto* mediaType = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    *mediaType = AM_MEDIA_TYPE{MEDIATYPE_Audio,
                               MEDIASUBTYPE_MP3,
                               TRUE,
                               FALSE,
                               1,
                               FORMAT_WaveFormatEx,
                               new CToken,
                               sizeof(WAVEFORMATEX),
                               reinterpret_cast<BYTE*>(format)};
    *type = mediaType;
    return S_OK;
  }

 private:
  std::shared_ptr<CallLog> m_log;
  std::string m_name;
  PinScript m_script;
  std::vector<BYTE> m_carried;  // the format block of the connection, when connected
};

// Owns its pins for its whole life. Each bind makes a new compressor with new pins, so a format
// set on one instance does not show as the connection of another.
class CScriptedCompressor final : public CUnknown, public IBaseFilter {
 public:
  CScriptedCompressor(const std::shared_ptr<CallLog>& log, const std::string& name, const CompressorScript& script)
      : m_script(script) {
    // Pins are named by their place in the script, so the log reads "a#1.pin0", "a#1.pin1". Attach
    // takes over the reference that `new` created; adding another would keep the pin alive for
    // good.
    for (std::size_t i = 0; i < script.pins.size(); ++i)
      m_pins.push_back(ComPtr<IPin>::Attach(new CScriptedPin(log, name + ".pin" + std::to_string(i), script.pins[i])));
  }
  COM_UNKNOWN_METHODS(CScriptedCompressor, IBaseFilter, IMediaFilter, IPersist)

  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Stop() override { return S_OK; }
  HRESULT Pause() override { return S_OK; }
  HRESULT Run(REFERENCE_TIME) override { return S_OK; }
  HRESULT GetState(DWORD, FILTER_STATE* state) override {
    *state = State_Stopped;
    return S_OK;
  }
  HRESULT EnumPins(IEnumPins** pins) override {
    *pins = nullptr;
    // The output is already null here, so a failed enumeration gives the caller nothing to
    // release.
    if (FAILED(m_script.enumPinsResult)) return m_script.enumPinsResult;
    *pins = new CScriptedEnumPins(m_pins);
    return S_OK;
  }
  HRESULT FindPin(LPCWSTR, IPin** pin) override {
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }

 private:
  CompressorScript m_script;
  std::vector<ComPtr<IPin>> m_pins;
};

// Counts its binds, so that the log can tell apart the compressors made from one moniker:
// "bind:a#1", then "bind:a#2". Failed binds use up a number as well.
class CScriptedMoniker final : public CUnknown, public IMoniker {
 public:
  CScriptedMoniker(std::shared_ptr<CallLog> log, MonikerScript script)
      : m_log(std::move(log)), m_script(std::move(script)) {}
  COM_UNKNOWN_METHODS(CScriptedMoniker, IMoniker)

  HRESULT BindToObject(IBindCtx* context, IMoniker* left, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    std::string name = m_script.tag + "#" + std::to_string(++m_instances);
    // Marks a bind that passed a context or a left moniker, so a test expecting the plain line
    // notices the difference.
    m_log->Add("bind:" + name + (context != nullptr || left != nullptr ? ":with context" : ""));
    if (!(riid == IID_IBaseFilter)) return E_NOINTERFACE;
    const CompressorScript& compressor = m_script.compressor;
    // With a failing bindResult, bindsAllowed 2 lets binds 1 and 2 succeed and fails from the
    // third on, while -1 fails from the first. When bindResult is a success, bindsAllowed has no
    // effect.
    if (FAILED(compressor.bindResult) && (compressor.bindsAllowed < 0 || m_instances > compressor.bindsAllowed))
      return compressor.bindResult;
    return HandOut(static_cast<IBaseFilter*>(new CScriptedCompressor(m_log, name, m_script.compressor)), riid, ppv);
  }
  HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Logged before the storage check, so the attempt is visible even when the script refuses it.
    m_log->Add("storage:" + m_script.tag);
    if (!m_script.storage) return E_FAIL;
    return HandOut(static_cast<IPropertyBag*>(new CScriptedBag(m_script.friendlyName)), riid, ppv);
  }
  HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR*) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<CallLog> m_log;
  MonikerScript m_script;
  int m_instances = 0;
};

// Walks the device enumerator's own moniker objects, so their bind counts carry on when the
// category is enumerated again from the same device enumerator.
class CScriptedEnumMoniker final : public CUnknown, public IEnumMoniker {
 public:
  explicit CScriptedEnumMoniker(std::vector<ComPtr<IMoniker>> monikers) : m_monikers(std::move(monikers)) {}
  COM_UNKNOWN_METHODS(CScriptedEnumMoniker, IEnumMoniker)
  HRESULT Next(ULONG count, IMoniker** out, ULONG* fetched) override {
    ULONG given = 0;
    while (given < count && m_next < m_monikers.size()) m_monikers[m_next++].CopyTo(&out[given++]);
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    m_next += count;
    return S_OK;
  }
  HRESULT Reset() override {
    m_next = 0;
    return S_OK;
  }

 private:
  std::vector<ComPtr<IMoniker>> m_monikers;
  std::size_t m_next = 0;
};

class CScriptedDeviceEnum final : public CUnknown, public ICreateDevEnum {
 public:
  // Monikers are made here, once per device enumerator. A second enumerator therefore starts with
  // fresh ones, whose numbering and bindsAllowed begin again at the first bind.
  CScriptedDeviceEnum(std::shared_ptr<CallLog> log, const std::vector<MonikerScript>& scripts, DeviceEnumMode mode)
      : m_mode(mode) {
    for (const MonikerScript& script : scripts)
      m_monikers.push_back(ComPtr<IMoniker>::Attach(new CScriptedMoniker(log, script)));
  }
  COM_UNKNOWN_METHODS(CScriptedDeviceEnum, ICreateDevEnum)
  HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
    *out = nullptr;
    if (m_mode == DeviceEnumMode::kFailEnumerate) return E_OUTOFMEMORY;
    // ICreateDevEnum reports an empty category as S_FALSE with a null enumerator. A caller that
    // tests only SUCCEEDED would go on to use the null pointer.
    if (m_mode == DeviceEnumMode::kEmptyCategory || !(category == CLSID_AudioCompressorCategory)) return S_FALSE;
    *out = new CScriptedEnumMoniker(m_monikers);
    return S_OK;
  }

 private:
  DeviceEnumMode m_mode;
  std::vector<ComPtr<IMoniker>> m_monikers;
};

}  // namespace

// Shared by the creators, the graph and its filters, so a name given to a File Writer reaches the
// graph that writes the file. It stands outside the unnamed namespaces because the header declares
// it for ScriptedGraph's member.
struct GraphState {
  std::shared_ptr<CallLog> log;
  std::shared_ptr<GraphScript> script;
  std::string fileName;  // of the latest SetFileName
  // How often each kind was asked for; the creators raise the count first, so the first object is
  // "#1".
  int graphs = 0, wavDests = 0, parsers = 0, fileWriters = 0;
};

namespace {

// ---- Graph ----------------------------------------------------------------

// WavDest, the WAVE Parser or the File Writer, by name; the File Writer
// answers IFileSinkFilter.
class CScriptedFilter final : public CUnknown, public IBaseFilter, public IFileSinkFilter {
 public:
  CScriptedFilter(std::shared_ptr<GraphState> state, std::string name, bool fileSink)
      : m_state(std::move(state)), m_name(std::move(name)), m_fileSink(fileSink) {}

  // Hides IFileSinkFilter from filters that are not a file sink, since the class derives from it
  // in every case.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IFileSinkFilter && !m_fileSink) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return CUnknown::QueryInterfaces<CScriptedFilter, IBaseFilter, IMediaFilter, IPersist, IFileSinkFilter>(this, riid,
                                                                                                            ppv);
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT Stop() override { return S_OK; }
  HRESULT Pause() override { return S_OK; }
  HRESULT Run(REFERENCE_TIME) override { return S_OK; }
  HRESULT GetState(DWORD, FILTER_STATE* state) override {
    *state = State_Stopped;
    return S_OK;
  }
  HRESULT EnumPins(IEnumPins** pins) override {
    *pins = new CScriptedEnumPins({});
    return S_OK;
  }
  HRESULT FindPin(LPCWSTR, IPin** pin) override {
    *pin = nullptr;
    return VFW_E_NOT_FOUND;
  }
  HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }

  HRESULT SetFileName(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override {
    // Only remembers the name; the file itself is made by the graph in FinishWriting. A later call
    // from any File Writer on the same state replaces it.
    m_state->fileName = Utf16ToUtf8(fileName);
    m_state->log->Add("setfilename:" + m_name + (type != nullptr ? ":with type" : ""));
    return S_OK;
  }
  HRESULT GetCurFile(LPOLESTR*, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }

 private:
  std::shared_ptr<GraphState> m_state;
  std::string m_name;
  bool m_fileSink;
};

class CScriptedGraph final : public CUnknown, public IGraphBuilder, public IMediaControl, public IMediaEvent {
 public:
  CScriptedGraph(std::shared_ptr<GraphState> state, std::string name)
      : m_state(std::move(state)), m_name(std::move(name)) {}
  ~CScriptedGraph() override {
    // By COM convention a filter holds no counted reference to its graph, so each is told that it
    // has left before the graph goes away. This must come before m_filters lets the filters go.
    for (auto& filter : m_filters) filter->JoinFilterGraph(nullptr, nullptr);
  }

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    // Reads the script at each query, so a test can switch an interface off after the graph was
    // registered.
    const GraphScript& script = *m_state->script;
    if ((riid == IID_IMediaControl && !script.mediaControl) || (riid == IID_IMediaEvent && !script.mediaEvent)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return CUnknown::QueryInterfaces<CScriptedGraph, IGraphBuilder, IFilterGraph, IMediaControl, IMediaEvent>(
        this, riid, ppv);
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override {
    m_state->log->Add("addfilter:" + m_name + ":" + Utf16ToUtf8(name));
    m_filters.emplace_back(filter);
    // The graph passes itself as a plain pointer, valid until the destructor's matching call with
    // null.
    filter->JoinFilterGraph(this, name);
    return S_OK;
  }
  HRESULT RemoveFilter(IBaseFilter*) override { return E_NOTIMPL; }
  HRESULT FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
  HRESULT ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Disconnect(IPin*) override { return E_NOTIMPL; }
  HRESULT Connect(IPin*, IPin*) override { return E_NOTIMPL; }
  HRESULT Render(IPin*) override { return E_NOTIMPL; }
  HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override {
    m_state->log->Add("renderfile:" + Utf16ToUtf8(file) + (playList != nullptr ? ":with play list" : ""));
    return m_state->script->renderResult;
  }
  HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }

  HRESULT Run() override {
    m_state->log->Add("run");
    // Remembers whether there is a run to complete: after a failed Run, a wait that gives
    // EC_COMPLETE writes no file.
    m_running = SUCCEEDED(m_state->script->runResult);
    return m_state->script->runResult;
  }
  HRESULT Pause() override { return E_NOTIMPL; }
  HRESULT Stop() override {
    m_state->log->Add("stop");
    return S_OK;
  }
  HRESULT GetState(LONG, OAFilterState*) override { return E_NOTIMPL; }

  HRESULT GetEvent(LONG*, LONG_PTR*, LONG_PTR*, LONG) override { return E_NOTIMPL; }
  HRESULT WaitForCompletion(LONG timeout, LONG* code) override {
    const auto& waits = m_state->script->waits;
    // The index stops at the last entry: with two entries, successive waits use 0, 1, 1, 1. The
    // script must hold at least one, since size() - 1 would wrap around on an empty list.
    const auto& [result, eventCode] = waits[std::min(m_waitsDone++, waits.size() - 1)];
    m_state->log->Add("wait:" + std::to_string(timeout));
    *code = eventCode;
    // The file is written before the caller learns of the completion, so it is in place once
    // EC_COMPLETE is seen. A failed write changes the event code to EC_ERRORABORT, while the
    // returned result stays as scripted.
    if (eventCode == EC_COMPLETE && !FinishWriting()) *code = EC_ERRORABORT;
    return result;
  }
  HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }

 private:
  std::shared_ptr<GraphState> m_state;
  std::string m_name;
  // As the layer's File Writer does at the end of the stream: what it wrote
  // takes the given name, through a file of its own; a folder that cannot
  // take it aborts the run.
  bool FinishWriting() {
    // With no run pending there is nothing to write, which counts as success and leaves the event
    // code alone.
    if (!m_running) return true;
    // Cleared before writing, so a repeated EC_COMPLETE does not write the file a second time.
    m_running = false;
    const std::optional<std::string>& written = m_state->script->written;
    std::string own = m_state->fileName + ".writing";
    // The stream is a temporary that closes at the end of this condition, so the content is out
    // before the rename below. Without a scripted `written`, the content is built from the format
    // a pin kept last.
    if (!(std::ofstream(own, std::ios::binary | std::ios::trunc) << written.value_or(WaveFileWith(LatestFormatSet()))))
      return false;
    return std::rename(own.c_str(), m_state->fileName.c_str()) == 0;
  }

  std::vector<ComPtr<IBaseFilter>> m_filters;
  std::size_t m_waitsDone = 0;
  bool m_running = false;
};

const CLSID& WavDestClass() {
  static const CLSID clsid = [] {
    CLSID parsed{};
    // The parser takes a pointer to non-const characters, hence the casts. The static keeps the
    // result, so the text is parsed once.
    UuidFromStringA(reinterpret_cast<RPC_CSTR>(const_cast<char*>("3C78B8E2-6C4D-11D1-ADE2-0000F8754B99")), &parsed);
    return parsed;
  }();
  return clsid;
}

// One creator serves all three filters: the member pointers pick which count to raise and which
// failure flag to obey. A second parser, for instance, is logged as "create:Parser#2".
ScopedClass::Creator FilterCreator(std::shared_ptr<GraphState> state, std::string kind, int GraphState::*counter,
                                   bool GraphScript::*fail) {
  return [state, kind, counter, fail](REFIID riid, void** ppv) -> HRESULT {
    std::string name = kind + "#" + std::to_string(++((*state).*counter));
    state->log->Add("create:" + name);
    // Checked after counting and logging, so a failed attempt leaves a line. The flag is read at
    // each creation, so a test may change it between two conversions.
    if ((*state->script).*fail) return E_FAIL;
    bool sink = kind == "File Writer" && state->script->fileSink;
    return HandOut(static_cast<IBaseFilter*>(new CScriptedFilter(state, name, sink)), riid, ppv);
  };
}

}  // namespace

// The registration holds its own reference to the factory, so the one from `new` is released
// straight away. COM must already be initialised. The factory itself counts in ObjectsAlive, so an
// object made in a test body has to be gone before that count is compared.
ScopedClass::ScopedClass(REFCLSID clsid, Creator creator) {
  auto* factory = new CScriptedFactory(std::move(creator));
  CoRegisterClassObject(clsid, static_cast<IClassFactory*>(factory), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                        &m_cookie);
  factory->Release();
}

// Revoking drops the factory and with it the creator and whatever that captured, such as the
// shared log and state.
ScopedClass::~ScopedClass() { CoRevokeClassObject(m_cookie); }

// Formats carry bytes per second: 128 kilobits become 128 * 1000 / 8 = 16000. The division is
// exact for whole kilobits.
CapabilityScript Mp3Capability(DWORD samplesPerSec, WORD channels, DWORD kilobits) {
  return CapabilityScript{S_OK, samplesPerSec, channels, kilobits * 1000 / 8};
}

// Goes through the same two helpers as the pins and the graph, so the bytes equal the written file
// when the engine passes a capability's format on unchanged.
std::string ScriptedWaveFile(const CapabilityScript& capability) {
  const WAVEFORMATEX format = FormatOf(capability);
  const auto* bytes = reinterpret_cast<const BYTE*>(&format);
  return WaveFileWith(std::vector<BYTE>(bytes, bytes + sizeof format));
}

// The input comes first, so the output is ".pin1" in the log. The input lacks IAMStreamConfig, so
// a search for a configurable pin must get past it.
CompressorScript OneOutputCompressor(std::vector<CapabilityScript> capabilities) {
  CompressorScript compressor;
  compressor.pins.push_back(PinScript{PINDIR_INPUT, false, S_OK, sizeof(AUDIO_STREAM_CONFIG_CAPS), {}, S_OK});
  compressor.pins.push_back(
      PinScript{PINDIR_OUTPUT, true, S_OK, sizeof(AUDIO_STREAM_CONFIG_CAPS), std::move(capabilities), S_OK});
  return compressor;
}

// The creator keeps its own copy of the scripts, so later changes to the caller's vector have no
// effect. kFailCreate is dealt with here, the other modes in CreateClassEnumerator.
ScriptedCompressors::ScriptedCompressors(std::shared_ptr<CallLog> log, std::vector<MonikerScript> scripts,
                                         DeviceEnumMode mode)
    : m_deviceEnum(CLSID_SystemDeviceEnum, [log, scripts = std::move(scripts), mode](REFIID riid, void** ppv) {
        if (mode == DeviceEnumMode::kFailCreate) return E_OUTOFMEMORY;
        return HandOut(static_cast<ICreateDevEnum*>(new CScriptedDeviceEnum(log, scripts, mode)), riid, ppv);
      }) {}

// m_state is declared before the four classes and so is ready when their creators capture it. Each
// creator holds a share, as do the objects it makes.
ScriptedGraph::ScriptedGraph(std::shared_ptr<CallLog> log, std::shared_ptr<GraphScript> script)
    : m_state(std::make_shared<GraphState>(GraphState{std::move(log), std::move(script), {}, 0, 0, 0, 0})),
      m_graph(CLSID_FilterGraph,
              [state = m_state](REFIID riid, void** ppv) -> HRESULT {
                std::string name = "graph#" + std::to_string(++state->graphs);
                state->log->Add("create:" + name);
                if (state->script->failGraph) return E_FAIL;
                return HandOut(static_cast<IGraphBuilder*>(new CScriptedGraph(state, name)), riid, ppv);
              }),
      m_wavDest(WavDestClass(), FilterCreator(m_state, "WavDest", &GraphState::wavDests, &GraphScript::failWavDest)),
      m_parser(CLSID_WAVEParser, FilterCreator(m_state, "Parser", &GraphState::parsers, &GraphScript::failParser)),
      m_fileWriter(CLSID_FileWriter,
                   FilterCreator(m_state, "File Writer", &GraphState::fileWriters, &GraphScript::failFileWriter)) {}

// Members are destroyed in reverse order: the classes are revoked first, then this share of the
// state goes. Objects still held elsewhere keep the state alive through their own.
ScriptedGraph::~ScriptedGraph() = default;

// The reference points into the shared state: it follows the next SetFileName and must not be used
// after this object and the scripted ones are gone.
const std::string& ScriptedGraph::FileName() const { return m_state->fileName; }
