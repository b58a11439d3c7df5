// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted COM for the engine's tests: class objects registered under the
// real CLSIDs over whatever the layer has there, a system device enumerator
// that lists scripted compressor monikers in the audio compressor category,
// and the objects those bind to.
//
// Every scripted object is built on CUnknown, so CUnknown::ObjectsAlive()
// of the test program counts them: a test compares it before and after to
// prove that the engine released every object it was given. What the
// objects are asked is appended to one CallLog, in order. Used on the test's
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/com/com_moniker.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/dshow_interfaces.h"

// What the scripted objects were asked, as "what:detail" lines.
struct CallLog {
  std::vector<std::string> calls;
  void Add(std::string call) { calls.push_back(std::move(call)); }
  int Count(const std::string& call) const;
  // The calls that begin with `prefix`, in order.
  std::vector<std::string> Starting(const std::string& prefix) const;
};

// A class object whose CreateInstance runs a function; registered under a
// CLSID for the life of this object, over any earlier registration.
class ScopedClass {
 public:
  using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;
  ScopedClass(REFCLSID clsid, Creator creator);
  ~ScopedClass();
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;

 private:
  DWORD m_cookie = 0;
};

// Creates `object` (which holds one reference) and hands out `riid`.
HRESULT HandOut(IUnknown* object, REFIID riid, void** ppv);

// ---- Compressors ----------------------------------------------------------

struct CapabilityScript {
  HRESULT result = S_OK;  // of GetStreamCaps
  DWORD samplesPerSec = 44100;
  WORD channels = 2;
  DWORD avgBytesPerSec = 16000;
};

struct PinScript {
  PIN_DIRECTION direction = PINDIR_OUTPUT;
  bool streamConfig = true;
  HRESULT countResult = S_OK;  // of GetNumberOfCapabilities
  // The capability record size that the pin reports, and writes in full.
  int capabilitySize = sizeof(AUDIO_STREAM_CONFIG_CAPS);
  std::vector<CapabilityScript> capabilities;
  HRESULT setFormatResult = S_OK;
  // An output pin that took a format is connected with it afterwards, as a
  // codec that reconnects; false leaves it unconnected.
  bool carriesFormatSet = true;
};

struct CompressorScript {
  HRESULT bindResult = S_OK;  // of BindToObject for IBaseFilter
  int bindsAllowed = -1;      // binds that succeed before bindResult applies; -1: none do
  HRESULT enumPinsResult = S_OK;
  std::vector<PinScript> pins;
};

struct MonikerScript {
  std::string tag;                             // names the compressor in the log
  bool storage = true;                         // BindToStorage gives a property bag
  std::optional<std::u16string> friendlyName;  // nullopt: Read fails
  CompressorScript compressor;
};

// One output format the way the scripted pins make them: MP3 wave formats.
CapabilityScript Mp3Capability(DWORD samplesPerSec, WORD channels, DWORD kilobits);
// What the scripted File Writer writes once a pin took `capability`'s
// format: a RIFF/WAVE file with that format in its fmt chunk.
std::string ScriptedWaveFile(const CapabilityScript& capability);
// A compressor with one input pin and one output pin offering `capabilities`.
CompressorScript OneOutputCompressor(std::vector<CapabilityScript> capabilities);

enum class DeviceEnumMode { kList, kFailCreate, kFailEnumerate, kEmptyCategory };

// Registers a scripted system device enumerator under CLSID_SystemDeviceEnum
// that lists one moniker per script in the audio compressor category.
class ScriptedCompressors {
 public:
  ScriptedCompressors(std::shared_ptr<CallLog> log, std::vector<MonikerScript> scripts,
                      DeviceEnumMode mode = DeviceEnumMode::kList);

 private:
  ScopedClass m_deviceEnum;
};

// ---- Graph ----------------------------------------------------------------

struct GraphScript {
  HRESULT renderResult = S_OK;
  HRESULT runResult = S_OK;
  bool mediaControl = true;
  bool mediaEvent = true;
  // Results of WaitForCompletion in order; the last repeats.
  std::vector<std::pair<HRESULT, LONG>> waits = {{S_OK, EC_COMPLETE}};
  // Written by the "File Writer" to its file when a run that started
  // completes (a wait gives EC_COMPLETE); nullopt: a RIFF/WAVE file whose
  // fmt chunk holds the format that a scripted compressor pin took last,
  // as WavDest writes its input's format.
  std::optional<std::string> written;
  // Creation failures of the four filters and the graph.
  bool failGraph = false, failWavDest = false, failParser = false, failFileWriter = false;
  bool fileSink = true;  // the File Writer has IFileSinkFilter
};

struct GraphState;

// Registers a scripted Filter Graph Manager, WavDest, WAVE Parser and File
// Writer under their real CLSIDs. A graph writes GraphScript::written to the
// file that the File Writer was given when its run completes.
class ScriptedGraph {
 public:
  ScriptedGraph(std::shared_ptr<CallLog> log, std::shared_ptr<GraphScript> script);
  ~ScriptedGraph();
  // The file name the File Writer was given last.
  const std::string& FileName() const;

 private:
  std::shared_ptr<GraphState> m_state;
  ScopedClass m_graph, m_wavDest, m_parser, m_fileWriter;
};
