// SPDX-License-Identifier: GPL-3.0-or-later
// The Filter Graph Manager (CLSID_FilterGraph).
//
// Render and RenderFile connect through the filters already in the graph
// by intelligent connect (CIntelligentConnect.h). RenderFile picks the
// source: the file source for RIFF/WAVE PCM (whose byte stream the WAVE
// Parser takes), the FFmpeg source (CLSID_FfmpegSource) for anything else.
// The events of a run go through the graph's event queue
// (CGraphEventQueue.h). IMediaSeeking answers for the graph's streams, as
// their sources' output pins tell them: the duration of the longest, the
// position of the one furthest behind.
//
// Threads: building, Run, Pause and Stop from the application's thread
// (one at a time); Reconnect from a filter called on that thread, holding
// its own lock (the graph takes none for it); Notify from any thread; WaitForCompletion and GetEvent
// from any thread, blocking only the caller; IMediaSeeking from any thread,
// waiting at most for a state change that is under way.
#pragma once

#include "platform/com/CUnknown.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/CGraphEventQueue.h"
#include "platform/dshow/dshow_interfaces.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class CFilterGraph final : public CUnknown,
                           public IGraphBuilder,
                           public IMediaControl,
                           public IMediaEvent,
                           public IMediaEventSink,
                           public IMediaSeeking {
 public:
  CFilterGraph();

  COM_UNKNOWN_METHODS(CFilterGraph, IGraphBuilder, IFilterGraph, IMediaControl, IMediaEvent, IMediaEventSink,
                      IMediaSeeking)

  HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
  HRESULT RemoveFilter(IBaseFilter* pFilter) override;
  HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
  HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
  HRESULT Reconnect(IPin* ppin) override;
  HRESULT Disconnect(IPin* ppin) override;

  HRESULT Connect(IPin* ppinOut, IPin* ppinIn) override;
  HRESULT Render(IPin* ppinOut) override;
  HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
  HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName, IBaseFilter** ppFilter) override;

  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG msTimeout, OAFilterState* pfs) override;

  HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2, LONG msTimeout) override;
  HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
  HRESULT FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) override;

  HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

  // E_NOTIMPL when no stream of the graph can tell.
  HRESULT GetDuration(LONGLONG* pDuration) override;
  HRESULT GetCurrentPosition(LONGLONG* pCurrent) override;

 private:
  ~CFilterGraph() override;

  struct Member {
    ComPtr<IBaseFilter> filter;
    std::u16string name;
  };
  std::vector<ComPtr<IBaseFilter>> FiltersLocked() const;
  std::vector<ComPtr<IMediaSeeking>> StreamsLocked() const;
  HRESULT CreateSourceLocked(LPCWSTR file, ComPtr<IBaseFilter>& source);
  HRESULT AddFilterLocked(IBaseFilter* pFilter, LPCWSTR pName);
  HRESULT RemoveFilterLocked(IBaseFilter* pFilter);
  std::vector<IBaseFilter*> FiltersDownstreamFirstLocked();
  HRESULT ChangeStateLocked(FILTER_STATE target);

  // Graph building and state changes.
  std::recursive_mutex m_graphLock;
  std::vector<Member> m_filters;  // in the order added
  // Written under m_graphLock; Reconnect reads it without.
  std::atomic<FILTER_STATE> m_state = State_Stopped;

  CGraphEventQueue m_events;
};
