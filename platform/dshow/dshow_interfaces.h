// SPDX-License-Identifier: GPL-3.0-or-later
// The DirectShow interfaces, with their published names and methods; only
// the methods this layer's graph, filters and clients use are declared.
//
// Threads. Graph building (AddFilter, Connect, RenderFile...), state changes
// (Run, Pause, Stop) and IAMStreamConfig/IFileSinkFilter are called from
// the application's thread while the graph is stopped, unless noted. Samples
// and end of stream flow on the streaming thread of the source that produced
// them: IMemInputPin::Receive and IPin::EndOfStream are called there, and
// so is everything a filter does downstream of them.
//
// The push-streaming contract:
//  * A source's output pin owns one thread between Pause/Run and Stop (see
//    CSourceStream). It calls the connected input pin's Receive for each
//    sample, in order, and EndOfStream once after the last one.
//  * Receive gives S_OK to go on; S_FALSE when the receiver wants no more
//    samples (stopping); a failure when the receiver has failed. A receiver
//    that fails reports EC_ERRORABORT to the graph itself; the sender just
//    stops delivering and sends no end of stream.
//  * A filter that fails on its own (a read or decode error) reports
//    EC_ERRORABORT with the HRESULT and stops delivering; it sends no end of
//    stream, so nothing downstream finishes a file from a broken stream.
//  * A renderer (a filter with no output pin, e.g. the File Writer) reports
//    EC_COMPLETE when it has handled end of stream; the graph posts
//    EC_COMPLETE when every renderer has.
//  * Positioned writes: on a MEDIATYPE_Stream connection, a sample whose
//    start time is set is written at that byte offset; a sample without a
//    time goes right after the previous write. A muxer writes a placeholder
//    header first and the real one at offset 0 before its end of stream.
//  * A filter whose output format changes while connected (an audio
//    compressor given IAMStreamConfig::SetFormat) calls
//    IFilterGraph::Reconnect on its output pin; the graph disconnects both
//    ends and connects them again, the output proposing its types in order.
//    Lock order: the graph's lock, then filters' locks (the graph holds its
//    own while it connects pins), so a filter calls into the graph holding
//    no lock of its own -- except Reconnect, which takes no graph lock.
#pragma once

#include "platform/dshow/dshow_types.h"
#include "platform/dshow/dshow_uuids.h"

class IPin;
class IEnumPins;
class IEnumMediaTypes;
class IFilterGraph;

class IPersist : public IUnknown {
 public:
  virtual HRESULT GetClassID(CLSID* pClassID) = 0;

 protected:
  ~IPersist() = default;
};

class IMediaFilter : public IPersist {
 public:
  // Stop joins the filter's streaming threads before it returns.
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
  virtual HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;

 protected:
  ~IMediaFilter() = default;
};

class IBaseFilter : public IMediaFilter {
 public:
  virtual HRESULT EnumPins(IEnumPins** ppEnum) = 0;
  virtual HRESULT FindPin(LPCWSTR Id, IPin** ppPin) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* pInfo) = 0;
  // Called by the graph as the filter is added (a graph and a name) and
  // removed (null). The filter keeps the graph without a reference.
  virtual HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;

 protected:
  ~IBaseFilter() = default;
};

class IPin : public IUnknown {
 public:
  // Output pins: connects to `pReceivePin`. With a media type whose major
  // type is set, only that type (subtype and format may be left null as
  // wildcards) is tried; otherwise this pin's types in order, the first the
  // receiver accepts winning.
  virtual HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
  // Input pins: accepts or refuses (VFW_E_TYPE_NOT_ACCEPTED) a connection.
  virtual HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
  // Breaks this end only; the graph breaks both. S_FALSE when unconnected.
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pPin) = 0;
  // Copies the connection's type into *pmt (free with FreeMediaType).
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* pInfo) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* pPinDir) = 0;
  // Task-memory copy of the pin's name.
  virtual HRESULT QueryId(LPWSTR* Id) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
  // Input pins, on the streaming thread: no more samples follow.
  virtual HRESULT EndOfStream() = 0;

 protected:
  ~IPin() = default;
};

class IEnumPins : public IUnknown {
 public:
  // Gives up to cPins pins with a reference each: S_OK when all were given.
  virtual HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cPins) = 0;
  virtual HRESULT Reset() = 0;

 protected:
  ~IEnumPins() = default;
};

class IEnumMediaTypes : public IUnknown {
 public:
  // Each type is task memory: free with DeleteMediaType.
  virtual HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) = 0;
  virtual HRESULT Skip(ULONG cMediaTypes) = 0;
  virtual HRESULT Reset() = 0;

 protected:
  ~IEnumMediaTypes() = default;
};

// A buffer of media data. On an audio connection the time is in 100 ns
// units; on a MEDIATYPE_Stream connection it is a byte offset.
class IMediaSample : public IUnknown {
 public:
  virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
  virtual LONG GetSize() = 0;
  // VFW_E_SAMPLE_TIME_NOT_SET when the sample carries no time.
  virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
  // Null clears the time.
  virtual HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL bDiscontinuity) = 0;

 protected:
  ~IMediaSample() = default;
};

class IMemInputPin : public IUnknown {
 public:
  // On the streaming thread; see the contract above. The receiver may keep
  // its own reference to the sample but must not write into it.
  virtual HRESULT Receive(IMediaSample* pSample) = 0;

 protected:
  ~IMemInputPin() = default;
};

// The pull side of the file source, used by a parser's streaming thread.
class IAsyncReader : public IUnknown {
 public:
  // Reads lLength bytes at llPosition; S_FALSE when the file ends first (the
  // rest of the buffer is zero), a failure for a read error.
  virtual HRESULT SyncRead(LONGLONG llPosition, LONG lLength, BYTE* pBuffer) = 0;
  virtual HRESULT Length(LONGLONG* pTotal, LONGLONG* pAvailable) = 0;

 protected:
  ~IAsyncReader() = default;
};

class IMediaEventSink : public IUnknown {
 public:
  // Any thread; never blocks on the streaming path.
  virtual HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;

 protected:
  ~IMediaEventSink() = default;
};

class IFilterGraph : public IUnknown {
 public:
  // A null or duplicate name is replaced by a unique one
  // (VFW_S_DUPLICATE_NAME for a duplicate). The graph holds a reference.
  virtual HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* pFilter) = 0;
  virtual HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
  // Connects exactly these two pins (no intelligent connect).
  virtual HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
  // Breaks the connection of `ppin` at both ends and makes it again.
  virtual HRESULT Reconnect(IPin* ppin) = 0;
  virtual HRESULT Disconnect(IPin* ppin) = 0;

 protected:
  ~IFilterGraph() = default;
};

class IGraphBuilder : public IFilterGraph {
 public:
  virtual HRESULT Connect(IPin* ppinOut, IPin* ppinIn) = 0;
  // Connects the output pin through the filters already in the graph; see
  // CFilterGraph for the rules.
  virtual HRESULT Render(IPin* ppinOut) = 0;
  // Adds a source for the file and renders its outputs: S_OK, or
  // VFW_S_PARTIAL_RENDER when some output found no taker;
  // VFW_E_CANNOT_RENDER when none did (the source is removed again); the
  // source's Load failure when the file cannot be opened or read.
  virtual HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
  virtual HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) = 0;

 protected:
  ~IGraphBuilder() = default;
};

class IMediaControl : public IUnknown {
 public:
  // Starts every filter, renderers first; the sources' threads start here.
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  // Stops every filter, sources first, joining every streaming thread.
  virtual HRESULT Stop() = 0;
  virtual HRESULT GetState(LONG msTimeout, OAFilterState* pfs) = 0;

 protected:
  ~IMediaControl() = default;
};

class IMediaEvent : public IUnknown {
 public:
  // Takes the next event from the queue, waiting up to msTimeout (INFINITE
  // allowed); E_ABORT when none came.
  virtual HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) = 0;
  // Waits on the caller's thread until the run ends with EC_COMPLETE,
  // EC_ERRORABORT or EC_USERABORT: S_OK and the code. E_ABORT with code 0
  // on time-out; VFW_E_WRONG_STATE with code 0 when the graph is not running
  // and has not ended. Calls after the end give the same code again.
  virtual HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) = 0;
  virtual HRESULT FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;

 protected:
  ~IMediaEvent() = default;
};

// Where a stream stands, in 100 ns units (the time format
// TIME_FORMAT_MEDIA_TIME, the only one here). The Filter Graph Manager
// answers for the whole graph; a source's output pin for its own stream.
// Any thread, also while the graph runs; neither call blocks on streaming.
class IMediaSeeking : public IUnknown {
 public:
  // The stream's length; E_NOTIMPL when it is not known.
  virtual HRESULT GetDuration(LONGLONG* pDuration) = 0;
  // How far the stream has come since the run began.
  virtual HRESULT GetCurrentPosition(LONGLONG* pCurrent) = 0;

 protected:
  ~IMediaSeeking() = default;
};

class IFileSourceFilter : public IUnknown {
 public:
  // Opens the file: the file's own failure (HRESULT_FROM_WIN32 of the
  // error), VFW_E_UNKNOWN_FILE_TYPE / VFW_E_INVALID_FILE_FORMAT for content
  // the filter cannot read. The pins exist once Load succeeded.
  virtual HRESULT Load(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) = 0;

 protected:
  ~IFileSourceFilter() = default;
};

class IFileSinkFilter : public IUnknown {
 public:
  // Sets the file written by the next run; nothing is opened here.
  virtual HRESULT SetFileName(LPCOLESTR pszFileName, const AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* ppszFileName, AM_MEDIA_TYPE* pmt) = 0;

 protected:
  ~IFileSinkFilter() = default;
};

// IFileSinkFilter2::SetMode's flag: the file named is overwritten.
constexpr DWORD AM_FILE_OVERWRITE = 0x00000001;

class IFileSinkFilter2 : public IFileSinkFilter {
 public:
  virtual HRESULT SetMode(DWORD dwFlags) = 0;
  virtual HRESULT GetMode(DWORD* pdwFlags) = 0;

 protected:
  ~IFileSinkFilter2() = default;
};

class IAMStreamConfig : public IUnknown {
 public:
  // Chooses the output format; when the pin is connected it reconnects.
  virtual HRESULT SetFormat(AM_MEDIA_TYPE* pmt) = 0;
  virtual HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) = 0;
  // *piSize is the size of the capability record: sizeof(AUDIO_STREAM_CONFIG_CAPS).
  virtual HRESULT GetNumberOfCapabilities(int* piCount, int* piSize) = 0;
  // *ppmt is task memory for the caller (DeleteMediaType); pSCC receives an
  // AUDIO_STREAM_CONFIG_CAPS. S_FALSE for an index past the end.
  virtual HRESULT GetStreamCaps(int iIndex, AM_MEDIA_TYPE** ppmt, BYTE* pSCC) = 0;

 protected:
  ~IAMStreamConfig() = default;
};

COM_INTERFACE_ID(IPersist);
COM_INTERFACE_ID(IMediaFilter);
COM_INTERFACE_ID(IBaseFilter);
COM_INTERFACE_ID(IPin);
COM_INTERFACE_ID(IEnumPins);
COM_INTERFACE_ID(IEnumMediaTypes);
COM_INTERFACE_ID(IMediaSample);
COM_INTERFACE_ID(IMemInputPin);
COM_INTERFACE_ID(IAsyncReader);
COM_INTERFACE_ID(IMediaEventSink);
COM_INTERFACE_ID(IFilterGraph);
COM_INTERFACE_ID(IGraphBuilder);
COM_INTERFACE_ID(IMediaControl);
COM_INTERFACE_ID(IMediaEvent);
COM_INTERFACE_ID(IMediaSeeking);
COM_INTERFACE_ID(IFileSourceFilter);
COM_INTERFACE_ID(IFileSinkFilter);
COM_INTERFACE_ID(IFileSinkFilter2);
COM_INTERFACE_ID(IAMStreamConfig);
