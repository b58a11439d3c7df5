// SPDX-License-Identifier: GPL-3.0-or-later
#include "GraphFixture.h"
#include "TestFilters.h"

#include "platform/com/com_memory.h"
#include "platform/com/com_registry.h"
#include "platform/dshow/CWaveLayout.h"
#include "platform/win32/win32_text.h"
#include "tests/support/TraceCapture.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>

namespace {

// The helpers build what several tests share and look at the result from outside: PeerOf goes from
// a filter to the pin it is connected to, and OwnerOf from that pin to its filter, so the two
// together tell which filter a render put next to another.
class Graph : public GraphFixture {
 protected:
  // A writer for `target` and the graph's filters, added in order.
  ComPtr<IBaseFilter> AddWriter(IGraphBuilder* graph, const std::filesystem::path& target) {
    ComPtr<IBaseFilter> writer = CreateFilter(CLSID_FileWriter);
    // EXPECT and not ASSERT throughout, because gtest's ASSERT macros return without a value and
    // so do not compile in a function that returns one.
    EXPECT_EQ(graph->AddFilter(writer.Get(), u"File Writer"), S_OK);
    ComPtr<IFileSinkFilter> sink;
    EXPECT_EQ(writer.As(sink), S_OK);
    EXPECT_EQ(sink->SetFileName(Wide(target).c_str(), nullptr), S_OK);
    return writer;
  }
  // A running graph whose source never ends, writing over `target`, which
  // holds "keep"; its source is null when it could not be started.
  struct EndlessRun {
    ComPtr<IGraphBuilder> graph;
    ComPtr<CScriptedSource> source;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
  };
  EndlessRun StartEndlessRun(const std::filesystem::path& target) {
    // These four bytes show later whether the target was left alone: an aborted or stopped run
    // must neither replace nor remove them.
    WriteBytes(target, {'k', 'e', 'e', 'p'});
    EndlessRun run;
    run.graph = NewGraph();
    // The script ignores its index and never returns S_FALSE, by which the other tests' scripts
    // end their streams. Each sample has 64 bytes, which is 32 frames of 16-bit mono or 4 ms at
    // 8000 Hz.
    auto source = ComPtr<CScriptedSource>::Attach(
        new CScriptedSource({PcmType(1, 8000, 16)}, [](int, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
          HRESULT hr = pin.GetDeliveryBuffer(64, sample);
          if (SUCCEEDED(hr)) sample->SetActualDataLength(64);
          return hr;
        }));
    run.graph->AddFilter(source.Get(), u"Source");
    AddWriter(run.graph.Get(), target);
    // The order matters: the pins are connected first, then the two interfaces are fetched, and
    // Run comes last, since `||` goes on only while the steps before it succeeded. Any failure
    // returns with `source` still null.
    if (run.graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()) != S_OK || FAILED(run.graph.As(run.control)) ||
        FAILED(run.graph.As(run.events)) || run.control->Run() != S_OK)
      return run;
    // Set last, as the mark that everything before it worked; callers assert on `run.source`
    // before they touch the control or the events.
    run.source = std::move(source);
    return run;
  }
  // Gives the peer of the first connected pin in that direction. ConnectedTo fails on a free pin,
  // which makes the loop go on to the next, so null means that no pin in this direction is
  // connected.
  ComPtr<IPin> PeerOf(IBaseFilter* filter, PIN_DIRECTION direction) {
    ComPtr<IPin> peer;
    for (const ComPtr<IPin>& pin : PinsOf(filter, direction))
      if (SUCCEEDED(pin->ConnectedTo(peer.ReleaseAndGetAddressOf()))) return peer;
    return nullptr;
  }
  ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
    // A null pin gives a null filter, so the result of PeerOf can be passed straight in; a missing
    // connection then shows as a failed comparison and not as a crash.
    PIN_INFO info{};
    if (!pin || FAILED(pin->QueryPinInfo(&info))) return nullptr;
    // QueryPinInfo hands out its filter with a reference that the caller must release. Attach
    // takes that reference over without adding one.
    return ComPtr<IBaseFilter>::Attach(info.pFilter);
  }
};

// The parser's work is checked byte by byte: the file goes through source, parser and writer, and
// what arrives must equal the samples that ffmpeg copies out of the same file. Headers, a LIST
// chunk or padding let through as sound would make the two differ.
TEST_F(Graph, ParsesWaveFilesIntoTheirPcmSamples) {
  // Each source is decoded to raw samples by ffmpeg itself for comparison.
  struct Case {
    const char* what;
    std::string make;  // ffmpeg arguments before the output name
    std::string raw;   // the raw sample format of the data chunk
  } cases[] = {
      {"8-bit mono 8000 Hz", "-f lavfi -i sine=f=440:d=1:r=8000 -c:a pcm_u8", "u8"},
      {"16-bit stereo 44100 Hz", "-f lavfi -i sine=f=500:d=1:r=44100 -ac 2 -c:a pcm_s16le", "s16le"},
      {"16-bit mono 48000 Hz with a LIST chunk",
       "-f lavfi -i sine=f=300:d=1:r=48000 -c:a pcm_s16le -metadata title=Fixture -metadata artist=Test", "s16le"},
      {"24-bit stereo (WAVE_FORMAT_EXTENSIBLE)", "-f lavfi -i sine=f=700:d=1:r=22050 -ac 2 -c:a pcm_s24le", "s24le"},
      {"16-bit three channels (WAVE_FORMAT_EXTENSIBLE)", "-f lavfi -i sine=f=200:d=1:r=11025 -ac 3 -c:a pcm_s16le",
       "s16le"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto source = m_folder / "source.wav";
    auto expected = m_folder / "expected.raw";
    auto target = m_folder / "out.raw";
    ASSERT_TRUE(Ffmpeg(c.make + " " + source.string()));
    // `-c copy` takes the samples out without converting them, so the raw format named here has to
    // match the codec the file was made with.
    ASSERT_TRUE(Ffmpeg("-i " + source.string() + " -c copy -f " + c.raw + " " + expected.string()));

    ComPtr<IGraphBuilder> graph = NewGraph();
    ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
    ASSERT_EQ(graph->AddFilter(parser.Get(), u"Parser"), S_OK);
    AddWriter(graph.Get(), target);
    ASSERT_EQ(graph->RenderFile(Wide(source).c_str(), nullptr), S_OK);
    EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);
    // The cases share their file names, so every run has to replace the output of the one before;
    // a run that wrote nothing would leave the previous sound there and fail here.
    EXPECT_EQ(ReadBytes(target), ReadBytes(expected));
  }
}

// 24-bit samples make ffmpeg write the extensible header. The parser must pass that block on
// whole, because a filter further down that got just the WAVEFORMATEX at its start would lose the
// channel mask and the subformat.
TEST_F(Graph, ParserOffersTheFullExtensibleFormat) {
  auto source = m_folder / "wide.wav";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=0.2:r=48000 -ac 2 -c:a pcm_s24le " + source.string()));
  ComPtr<IGraphBuilder> graph = NewGraph();
  ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
  graph->AddFilter(parser.Get(), u"Parser");
  ComPtr<IBaseFilter> writer = AddWriter(graph.Get(), m_folder / "out.raw");
  ASSERT_EQ(graph->RenderFile(Wide(source).c_str(), nullptr), S_OK);
  // With a parser and a writer alone in the graph, the pin at the other end of the writer's input
  // is the parser's output.
  ComPtr<IPin> parserOut = PeerOf(writer.Get(), PINDIR_INPUT);
  ASSERT_TRUE(parserOut);
  CMediaType mt;
  ASSERT_EQ(parserOut->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.subtype, MEDIASUBTYPE_PCM);
  ASSERT_EQ(mt.cbFormat, sizeof(WAVEFORMATEXTENSIBLE));
  EXPECT_EQ(mt.WaveFormat()->wFormatTag, WAVE_FORMAT_EXTENSIBLE);
  EXPECT_EQ(mt.WaveFormat()->wBitsPerSample, 24);
}

TEST_F(Graph, RenderRoutesThroughTheMostFiltersInTheOrderAdded) {
  auto source = m_folder / "source.wav";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=0.3:r=8000 -c:a pcm_s16le " + source.string()));
  ComPtr<IGraphBuilder> graph = NewGraph();
  auto first = ComPtr<IBaseFilter>::Attach(new CPcmPassThrough);
  auto second = ComPtr<IBaseFilter>::Attach(new CPcmPassThrough);
  // The writer goes in before the parser, and the parser between the two pass-throughs, so the
  // order of adding is not by itself a working chain. The expected one is source, parser, First,
  // Second, writer.
  ComPtr<IBaseFilter> writer = AddWriter(graph.Get(), m_folder / "out.raw");
  ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
  graph->AddFilter(first.Get(), u"First");
  graph->AddFilter(parser.Get(), u"Parser");
  graph->AddFilter(second.Get(), u"Second");
  // Every filter here takes the PCM, and the writer takes anything, even the
  // file's own byte stream: only the longest chain uses them all.
  ASSERT_EQ(graph->RenderFile(Wide(source).c_str(), nullptr), S_OK);
  // The chain is followed backwards from each input to the filter that feeds it. First and Second
  // could stand either way round in a chain of the same length, and the order of adding decides
  // between them.
  EXPECT_EQ(OwnerOf(PeerOf(first.Get(), PINDIR_INPUT).Get()), parser) << "the first added takes the parser's output";
  EXPECT_EQ(OwnerOf(PeerOf(second.Get(), PINDIR_INPUT).Get()), first);
  EXPECT_EQ(OwnerOf(PeerOf(writer.Get(), PINDIR_INPUT).Get()), second);
  EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);
}

TEST_F(Graph, RenderFileFailsCleanlyOnWhatItCannotRender) {
  auto empty = m_folder / "empty.wav";
  WriteBytes(empty, {});
  auto noise = m_folder / "noise.mp3";
  std::vector<unsigned char> bytes(4096);
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  WriteBytes(noise, bytes);
  auto brokenWave = m_folder / "broken.wav";
  // The size of 4 covers just the word WAVE after it, so the header agrees with the file's length,
  // yet there is neither a format nor a data chunk to build a stream from.
  WriteBytes(brokenWave, {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
  auto fifo = m_folder / "pipe.wav";  // no writer: opening it must not wait for one
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::filesystem::path path;
    HRESULT expected;  // S_OK: any failure
  } cases[] = {
      {"a missing file", m_folder / "missing.wav", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"a missing folder", m_folder / "no" / "file.wav", HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {"a folder", m_folder.Root(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"a fifo", fifo, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
      {"an empty file", empty, S_OK},
      {"random bytes", noise, S_OK},
      {"a RIFF/WAVE header without chunks", brokenWave, S_OK},
  };
  for (const Case& c : cases) {
    // Every case gets a new graph, so that nothing a failed render left behind can affect the next
    // one.
    ComPtr<IGraphBuilder> graph = NewGraph();
    ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
    graph->AddFilter(parser.Get(), u"Parser");
    AddWriter(graph.Get(), m_folder / "out.raw");
    HRESULT hr = graph->RenderFile(Wide(c.path).c_str(), nullptr);
    if (c.expected == S_OK)
      EXPECT_TRUE(FAILED(hr)) << c.what;
    else
      EXPECT_EQ(hr, c.expected) << c.what;
    ComPtr<IBaseFilter> source;
    // The path serves as the filter's name in this search. RenderFile adds the source itself, so
    // after a failure it also has to take it out again.
    EXPECT_EQ(graph->FindFilterByName(Wide(c.path).c_str(), source.ReleaseAndGetAddressOf()), VFW_E_NOT_FOUND)
        << c.what << ": no source is left in the graph";
  }
  // The writer had its file name in every case, but no graph was run: naming a target and trying
  // to connect it must not create it.
  EXPECT_FALSE(std::filesystem::exists(m_folder / "out.raw"));
}

// Why RenderFile failed shows in the debug trace, area "dshow": no source
// for the file, or no chain through the graph's filters for its output. The
// files are fixed ones: the traced call runs in a fresh start of the test.
TEST(GraphTrace, RenderFileSaysWhyItFailed) {
  // There is no fixture here, so the test enters COM and registers the filters by itself. The
  // apartment has to come first and outlives the graphs, which are local to `render`.
  ComApartment com;
  ASSERT_TRUE(SUCCEEDED(com.Result()));
  RegisterSystemFilters();
  const std::string missing = "/nonexistent/missing.wav";
  const std::string tone = TEST_SOURCE_DIR "/fuzz/corpus/wave_parser/stereo16.wav";
  auto render = [](const std::string& file) {
    ComPtr<IGraphBuilder> graph;
    // No filter is added to this graph. The missing file therefore fails at the search for a
    // source, while the tone finds a source and then has nothing to take its output.
    CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                     graph.ReleaseAndGetVoidAddress());
    graph->RenderFile(Utf8ToUtf16(file).c_str(), nullptr);
  };
  // 0x80070002 is HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND): the failure bit, facility 7 for Win32
  // and error 2.
  EXPECT_TRACE(
      "dshow", render(missing),
      ::testing::HasSubstr("audiotools[dshow]: RenderFile " + missing + ": no source filter takes it: 0x80070002\n"));
  EXPECT_TRACE("dshow", render(tone),
               ::testing::HasSubstr("audiotools[dshow]: RenderFile " + tone +
                                    ": no chain of the graph's filters takes the source's output\n"));
}

TEST_F(Graph, RenderKeepsConnectionsMadeByHandAndMakesNoLoop) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  // The script ends at its first call. This test is about connections, and an empty stream is
  // enough to show at the end that the finished chain runs.
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 16)}, [](int, CBaseOutputPin&, ComPtr<IMediaSample>&) { return S_FALSE; }));
  auto first = ComPtr<IBaseFilter>::Attach(new CPcmPassThrough);
  auto second = ComPtr<IBaseFilter>::Attach(new CPcmPassThrough);
  graph->AddFilter(source.Get(), u"Source");
  graph->AddFilter(first.Get(), u"First");
  graph->AddFilter(second.Get(), u"Second");
  ComPtr<IBaseFilter> writer = AddWriter(graph.Get(), m_folder / "out.raw");
  // Second -> First by hand; Second's input stays free.
  ComPtr<IPin> secondOut = PinsOf(second.Get(), PINDIR_OUTPUT)[0];
  ASSERT_EQ(graph->Connect(secondOut.Get(), PinsOf(first.Get(), PINDIR_INPUT)[0].Get()), VFW_E_NO_ACCEPTABLE_TYPES)
      << "a pass-through offers nothing before its input is connected";
  ComPtr<IPin> sourceOut = PinsOf(source.Get(), PINDIR_OUTPUT)[0];
  // The source is joined to Second just for a while, to give Second a type that it can offer to
  // First. ConnectDirect leaves no room for other filters in between.
  ASSERT_EQ(graph->ConnectDirect(sourceOut.Get(), PinsOf(second.Get(), PINDIR_INPUT)[0].Get(), nullptr), S_OK);
  ASSERT_EQ(graph->Connect(secondOut.Get(), PinsOf(first.Get(), PINDIR_INPUT)[0].Get()), S_OK);
  // Disconnect frees one pin and not its peer, so both ends are disconnected in turn. What stays
  // is Second to First, with Second's input free again.
  ASSERT_EQ(graph->Disconnect(sourceOut.Get()), S_OK);
  ASSERT_EQ(graph->Disconnect(PinsOf(second.Get(), PINDIR_INPUT)[0].Get()), S_OK);

  // First's output going back into Second would be a loop that the hand
  // made chain even makes look longer: the writer takes it instead.
  ASSERT_EQ(graph->Render(PinsOf(first.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  EXPECT_EQ(OwnerOf(PeerOf(writer.Get(), PINDIR_INPUT).Get()), first);
  // Had the render closed the loop, Second's input would now have First as its peer.
  EXPECT_FALSE(PeerOf(second.Get(), PINDIR_INPUT));
  // The source joins the chain made by hand, which stays as it was.
  ASSERT_EQ(graph->Render(sourceOut.Get()), S_OK);
  // The source is held by its own class, so it is wrapped as an IBaseFilter to compare it with
  // what OwnerOf returns.
  EXPECT_EQ(OwnerOf(PeerOf(second.Get(), PINDIR_INPUT).Get()), ComPtr<IBaseFilter>(source.Get()));
  EXPECT_EQ(OwnerOf(PeerOf(first.Get(), PINDIR_INPUT).Get()), second);
  EXPECT_EQ(graph->Render(sourceOut.Get()), VFW_E_ALREADY_CONNECTED);
  // The whole chain is now source, Second, First, writer, and the end of the stream has to pass
  // through all of it.
  EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);
}

TEST_F(Graph, OutputWithoutTakersCannotRenderAndTheSourceIsRemoved) {
  auto source = m_folder / "source.wav";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=0.1:r=8000 -c:a pcm_s16le " + source.string()));
  ComPtr<IGraphBuilder> graph = NewGraph();
  // A parser and a transform but no renderer: every chain is a dead end.
  ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
  auto transform = ComPtr<IBaseFilter>::Attach(new CPcmPassThrough);
  graph->AddFilter(parser.Get(), u"Parser");
  graph->AddFilter(transform.Get(), u"Transform");
  // The search can connect the parser and then the transform before it finds that nothing follows.
  // Those attempts must be undone, which the two free inputs below show.
  EXPECT_EQ(graph->RenderFile(Wide(source).c_str(), nullptr), VFW_E_CANNOT_RENDER);
  EXPECT_FALSE(PeerOf(parser.Get(), PINDIR_INPUT));
  EXPECT_FALSE(PeerOf(transform.Get(), PINDIR_INPUT));
}

TEST_F(Graph, WaitForCompletionReportsTheEndAgainAndTheStateOtherwise) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaControl> control;
  ASSERT_EQ(graph.As(events), S_OK);
  ASSERT_EQ(graph.As(control), S_OK);
  // Starting at -1 shows that the call itself sets the code to 0, even when it fails because the
  // graph has never run.
  LONG code = -1;
  EXPECT_EQ(events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
  EXPECT_EQ(code, 0);

  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 16)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        // Indexes 0, 1 and 2 each deliver 160 bytes, which makes the 480 bytes expected of the
        // file at the end.
        if (index == 3) return S_FALSE;
        HRESULT hr = pin.GetDeliveryBuffer(160, sample);
        if (SUCCEEDED(hr)) sample->SetActualDataLength(160);
        return hr;
      }));
  graph->AddFilter(source.Get(), u"Source");
  AddWriter(graph.Get(), m_folder / "out.raw");
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  ASSERT_EQ(control->Run(), S_OK);
  // Each wait may time out after 100 ms, so it is repeated up to 100 times, about ten seconds in
  // all. A stream that does not end thus fails the test and does not hang it.
  for (int i = 0; i < 100 && code != EC_COMPLETE; ++i) events->WaitForCompletion(100, &code);
  EXPECT_EQ(code, EC_COMPLETE);
  // Waiting does not use up the completion: a second wait, with no time allowed, still reports it.
  EXPECT_EQ(events->WaitForCompletion(0, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  LONG_PTR p1 = 0, p2 = 0;
  // The event is still in the queue after the waits. GetEvent takes it out, so the next call finds
  // the queue empty and gives up with E_ABORT.
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
  // Reaching the end does not stop a graph, so the test stops it before it reads the file.
  EXPECT_EQ(control->Stop(), S_OK);
  EXPECT_EQ(ReadBytes(m_folder / "out.raw").size(), 480u);
}

TEST_F(Graph, SourceFailureAbortsAndLeavesTheExistingTargetAlone) {
  auto target = m_folder / "out.raw";
  WriteBytes(target, {'o', 'l', 'd'});
  ComPtr<IGraphBuilder> graph = NewGraph();
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(2, 44100, 16)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        // The error comes after three samples of 400 bytes, when the writer already has data that
        // it must throw away.
        if (index == 3) return HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        HRESULT hr = pin.GetDeliveryBuffer(400, sample);
        if (SUCCEEDED(hr)) sample->SetActualDataLength(400);
        return hr;
      }));
  graph->AddFilter(source.Get(), u"Source");
  AddWriter(graph.Get(), target);
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  EXPECT_EQ(RunToEnd(graph.Get()), EC_ERRORABORT);
  ComPtr<IMediaEvent> events;
  graph.As(events);
  LONG code = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
  EXPECT_EQ(code, EC_ERRORABORT);
  // The event's first parameter carries the source's own error. It is a LONG_PTR, which can be
  // wider than an HRESULT, so it is narrowed before the comparison.
  EXPECT_EQ(static_cast<HRESULT>(p1), HRESULT_FROM_WIN32(ERROR_READ_FAULT));
  EXPECT_EQ(ReadBytes(target), (std::vector<unsigned char>{'o', 'l', 'd'}));
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"out.raw"}) << "no temporary file is left";
}

// The File Writer overwrites to start with; without AM_FILE_OVERWRITE it
// takes the name only where nothing has it at the end, and what came there
// stays, whatever it is.
TEST_F(Graph, WithoutOverwriteTheWriterKeepsWhatHasTheName) {
  struct Case {
    const char* what;
    DWORD mode;
    bool existing;
    bool written;
  };
  const Case cases[] = {
      {"overwrite, the name taken", AM_FILE_OVERWRITE, true, true},
      {"keep, the name free", 0, false, true},
      {"keep, the name taken", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto target = m_folder / "out.raw";
    // Removing a file that is not there is no error, so the first case needs no exception. From
    // then on this clears what the case before left.
    std::filesystem::remove(target);
    if (c.existing) WriteBytes(target, {'o', 'l', 'd'});
    ComPtr<IGraphBuilder> graph = NewGraph();
    auto source = ComPtr<CScriptedSource>::Attach(
        new CScriptedSource({PcmType(1, 8000, 8)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
          // Two samples of 4 bytes make a file of 8, and the existing one has 3, so the size alone
          // tells below which of the two has the name.
          if (index == 2) return S_FALSE;
          HRESULT hr = pin.GetDeliveryBuffer(4, sample);
          if (SUCCEEDED(hr)) sample->SetActualDataLength(4);
          return hr;
        }));
    graph->AddFilter(source.Get(), u"Source");
    ComPtr<IBaseFilter> writer = AddWriter(graph.Get(), target);
    ComPtr<IFileSinkFilter2> modes;
    ASSERT_EQ(writer.As(modes), S_OK);
    // A value that is not the expected mode, so that the check below proves GetMode wrote it.
    DWORD mode = 7;
    ASSERT_EQ(modes->GetMode(&mode), S_OK);
    EXPECT_EQ(mode, AM_FILE_OVERWRITE) << "it starts overwriting";
    // Bits other than AM_FILE_OVERWRITE are refused and not ignored.
    EXPECT_EQ(modes->SetMode(2), E_INVALIDARG);
    ASSERT_EQ(modes->SetMode(c.mode), S_OK);
    ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
    EXPECT_EQ(RunToEnd(graph.Get()), c.written ? EC_COMPLETE : EC_ERRORABORT);
    if (!c.written) {
      ComPtr<IMediaEvent> events;
      graph.As(events);
      LONG code = 0;
      LONG_PTR p1 = 0, p2 = 0;
      ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 0), S_OK);
      // The refusal has its own error, by which a caller can tell a taken name from a failed
      // write.
      EXPECT_EQ(static_cast<HRESULT>(p1), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
    }
    EXPECT_EQ(ReadBytes(target).size(), c.written ? 8u : 3u);
    EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"out.raw"}) << "no temporary file is left";
  }
}

TEST_F(Graph, UnwritableTargetAbortsTheRun) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 8)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        if (index == 2) return S_FALSE;
        HRESULT hr = pin.GetDeliveryBuffer(80, sample);
        if (SUCCEEDED(hr)) sample->SetActualDataLength(80);
        return hr;
      }));
  graph->AddFilter(source.Get(), u"Source");
  // AddWriter expects SetFileName to succeed even here, and the render below succeeds too: a
  // folder that does not exist is noticed when the graph runs.
  AddWriter(graph.Get(), m_folder / "no-such-folder" / "out.raw");
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  EXPECT_EQ(RunToEnd(graph.Get()), EC_ERRORABORT);
  // The missing folder must not be created on the way either.
  EXPECT_TRUE(m_folder.Names().empty());
}

TEST_F(Graph, WriteErrorPartWayAbortsAndLeavesNothing) {
  // A file size limit makes the writes fail part-way, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  // With the signal ignored, a write beyond the limit returns an error; by default the signal
  // would end the whole test process.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again without privileges. Of the ten samples of 400 bytes, two fit into 1000 bytes
  // and the third goes over.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

  ComPtr<IGraphBuilder> graph = NewGraph();
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 16)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        if (index == 10) return S_FALSE;
        HRESULT hr = pin.GetDeliveryBuffer(400, sample);
        if (SUCCEEDED(hr)) sample->SetActualDataLength(400);
        return hr;
      }));
  graph->AddFilter(source.Get(), u"Source");
  AddWriter(graph.Get(), m_folder / "out.raw");
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  // The limit holds for the whole process, so it is put back right after the run, before an
  // assertion can leave the test.
  LONG code = RunToEnd(graph.Get());
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(code, EC_ERRORABORT);
  ComPtr<IMediaEvent> events;
  graph.As(events);
  LONG event = 0;
  LONG_PTR p1 = 0, p2 = 0;
  ASSERT_EQ(events->GetEvent(&event, &p1, &p2, 0), S_OK);
  EXPECT_EQ(event, EC_ERRORABORT);
  // The writer reports the refused write as a full disk, and the graph passes that on with the
  // abort.
  EXPECT_EQ(static_cast<HRESULT>(p1), HRESULT_FROM_WIN32(ERROR_DISK_FULL));
  EXPECT_LT(source->Delivered(), 10) << "the source stopped at the refusal";
  EXPECT_TRUE(m_folder.Names().empty()) << "no half-written file";
}

TEST_F(Graph, StopEndsAStreamThatNeverEnds) {
  EndlessRun run = StartEndlessRun(m_folder / "out.raw");
  ASSERT_TRUE(run.source);
  LONG code = -1;
  // The wait runs out while the stream goes on: E_ABORT with code 0 means that nothing has ended
  // yet, unlike the wrong state reported after Stop.
  EXPECT_EQ(run.events->WaitForCompletion(50, &code), E_ABORT);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run.control->Stop(), S_OK);
  EXPECT_GT(run.source->Delivered(), 0);
  // The count is read again after Stop has returned, and a streaming thread still at work could
  // move it between the two reads.
  int delivered = run.source->Delivered();
  EXPECT_EQ(run.source->Delivered(), delivered) << "the thread has ended";
  EXPECT_EQ(run.events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
  // A stopped run is not a finished one, so the bytes delivered until then never reach the
  // target's name.
  EXPECT_EQ(ReadBytes(m_folder / "out.raw"), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"out.raw"});
}

// A user abort from another thread, as a batch's stop sends it, ends the
// wait at once; stopping the graph then leaves the existing target as it
// was and nothing beside it.
TEST_F(Graph, AUserAbortFromAnotherThreadEndsTheRunAndKeepsTheTarget) {
  EndlessRun run = StartEndlessRun(m_folder / "out.raw");
  ASSERT_TRUE(run.source);
  ComPtr<IMediaEventSink> sink;
  ComPtr<IMediaSeeking> seeking;
  // The sink belongs to the same graph as the events, so what is notified there ends the wait
  // here.
  ASSERT_EQ(run.graph.As(sink), S_OK);
  ASSERT_EQ(run.graph.As(seeking), S_OK);
  LONGLONG duration = 0;
  EXPECT_EQ(seeking->GetDuration(&duration), E_NOTIMPL) << "the scripted stream has no length";

  // The pause makes it likely that the main thread is already waiting when the abort arrives.
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sink->Notify(EC_USERABORT, 0, 0);
  });
  LONG code = 0;
  // Ten seconds is far more than the 50 ms pause. S_OK shows that the abort ended the wait, as
  // running out of time would give E_ABORT.
  EXPECT_EQ(run.events->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_USERABORT);
  // A thread must be joined before it is destroyed, or the program is terminated. The checks since
  // its start are EXPECTs, which do not leave the function early.
  stopper.join();
  EXPECT_EQ(run.control->Stop(), S_OK);
  EXPECT_GT(run.source->Delivered(), 0);
  EXPECT_EQ(ReadBytes(m_folder / "out.raw"), (std::vector<unsigned char>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(m_folder.Names(), std::vector<std::string>{"out.raw"});
}

TEST_F(Graph, WriterPutsPositionedBytesWhereTheySay) {
  auto target = m_folder / "out.bin";
  ComPtr<IGraphBuilder> graph = NewGraph();
  // A placeholder header, two appended blocks, then the real header at 0.
  const std::string pieces[] = {"HHHH", "data1", "data2", "RIFF"};
  // -1 stands for a sample without a time, which the writer appends. HHHH takes bytes 0 to 3,
  // data1 4 to 8 and data2 9 to 13; RIFF then goes over bytes 0 to 3, and the file keeps its 14
  // bytes.
  const LONGLONG offsets[] = {0, -1, -1, 0};
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({StreamType()}, [&](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        if (index == 4) return S_FALSE;
        const std::string& piece = pieces[index];
        HRESULT hr = pin.GetDeliveryBuffer(static_cast<LONG>(piece.size()), sample);
        if (FAILED(hr)) return hr;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::memcpy(data, piece.data(), piece.size());
        sample->SetActualDataLength(static_cast<LONG>(piece.size()));
        // In a byte stream the sample's times are positions in the file: start is the first byte's
        // offset and stop the one after the last.
        if (offsets[index] >= 0) {
          REFERENCE_TIME start = offsets[index], stop = start + static_cast<LONGLONG>(piece.size());
          sample->SetTime(&start, &stop);
        }
        return S_OK;
      }));
  graph->AddFilter(source.Get(), u"Muxer");
  AddWriter(graph.Get(), target);
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  // The file is created during the run, so the mask is set just around it and then restored, as it
  // belongs to the whole process.
  mode_t savedMask = ::umask(027);
  LONG code = RunToEnd(graph.Get());
  ::umask(savedMask);
  EXPECT_EQ(code, EC_COMPLETE);
  std::vector<unsigned char> bytes = ReadBytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "RIFFdata1data2");
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  // fopen asks for 0666, and without the bits of 027 that leaves 0640. A file made by mkstemp
  // would have 0600, whatever the mask.
  EXPECT_EQ(info.st_mode & 0777, 0640u) << "created as fopen would, under the umask";
}

TEST_F(Graph, ReconnectUsesTheOutputsCurrentPreference) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 16)}, [](int, CBaseOutputPin&, ComPtr<IMediaSample>&) { return S_FALSE; }));
  graph->AddFilter(source.Get(), u"Source");
  ComPtr<IBaseFilter> writer = AddWriter(graph.Get(), m_folder / "out.raw");
  ComPtr<IPin> out = PinsOf(source.Get(), PINDIR_OUTPUT)[0];
  ASSERT_EQ(graph->Render(out.Get()), S_OK);
  // Types() gives access to the source's own list. Changing it leaves the present connection
  // alone; the new type counts when the pins are connected again.
  source->Types() = {PcmType(2, 44100, 16)};
  ASSERT_EQ(graph->Reconnect(out.Get()), S_OK);
  CMediaType mt;
  // Asked at the writer's end, to show that the new type was agreed by both pins and not merely
  // offered.
  ASSERT_EQ(PinsOf(writer.Get(), PINDIR_INPUT)[0]->ConnectionMediaType(&mt), S_OK);
  EXPECT_EQ(mt.WaveFormat()->nSamplesPerSec, 44100u);
  EXPECT_EQ(mt.WaveFormat()->nChannels, 2);
  EXPECT_EQ(graph->Reconnect(PinsOf(writer.Get(), PINDIR_INPUT)[0].Get()), S_OK) << "from the input end too";
  ComPtr<IPin> unconnected = PinsOf(CreateFilter(CLSID_FileWriter).Get(), PINDIR_INPUT)[0];
  EXPECT_EQ(graph->Reconnect(unconnected.Get()), VFW_E_NOT_CONNECTED);
}

TEST_F(Graph, SourcesAndSinksTellTheirFiles) {
  auto source = m_folder / "source.wav";
  ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=d=0.1:r=8000 -c:a pcm_s16le " + source.string()));
  ComPtr<IGraphBuilder> graph = NewGraph();
  ComPtr<IBaseFilter> added;
  // The graph chooses the source filter by looking at the file; the class ID read below shows
  // which one it took.
  ASSERT_EQ(graph->AddSourceFilter(Wide(source).c_str(), u"Source", added.ReleaseAndGetAddressOf()), S_OK);
  CLSID clsid{};
  ComPtr<IPersist> persist;
  ASSERT_EQ(added.As(persist), S_OK);
  persist->GetClassID(&clsid);
  EXPECT_EQ(clsid, CLSID_AsyncReader) << "RIFF/WAVE PCM is read by the file source";
  ComPtr<IFileSourceFilter> loaded;
  ASSERT_EQ(added.As(loaded), S_OK);
  LPOLESTR name = nullptr;
  CMediaType type;
  // The name is returned in task memory that belongs to the caller, hence the CoTaskMemFree below.
  ASSERT_EQ(loaded->GetCurFile(&name, &type), S_OK);
  EXPECT_EQ(std::u16string(name), Wide(source));
  EXPECT_EQ(type.subtype, MEDIASUBTYPE_WAVE);
  CoTaskMemFree(name);
  EXPECT_EQ(loaded->Load(Wide(source).c_str(), nullptr), E_UNEXPECTED) << "one file per source";

  ComPtr<IBaseFilter> writer = CreateFilter(CLSID_FileWriter);
  ComPtr<IFileSinkFilter> sink;
  ASSERT_EQ(writer.As(sink), S_OK);
  // `name` still holds the pointer freed above, so finding null afterwards also shows that the
  // call clears it when no file is set.
  EXPECT_EQ(sink->GetCurFile(&name, nullptr), S_FALSE);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(sink->SetFileName(u"", nullptr), E_INVALIDARG);
  // This graphless writer is never run, so the path is just a name to give back, and nothing is
  // made there.
  ASSERT_EQ(sink->SetFileName(u"/tmp/目标.wav", nullptr), S_OK);
  ASSERT_EQ(sink->GetCurFile(&name, nullptr), S_OK);
  EXPECT_EQ(std::u16string(name), u"/tmp/目标.wav");
  CoTaskMemFree(name);
}

// File names are bytes, and not all are UTF-8 (Latin-1 and GBK names are
// common): each filter opens exactly the bytes it was given, through UTF-16
// and back, and nothing is made under any other name.
TEST_F(Graph, NamesThatAreNotUtf8OpenExactlyTheirBytes) {
  struct Case {
    const char* what;
    std::string make;    // ffmpeg arguments before the output name
    // A hex escape takes every hex digit that follows it, and the dot ends it here. The bytes are
    // not UTF-8: E9 would need continuation bytes after it, and a dot is none.
    std::string source;  // the source's name, as bytes
    std::string target;
  } cases[] = {
      {"Latin-1 WAV through the WAVE Parser", "-f lavfi -i sine=d=0.2:r=8000 -c:a pcm_s16le -f wav", "caf\xE9.wav",
       "caf\xE9.raw"},
      {"GBK MP3 through the FFmpeg source", "-f lavfi -i sine=d=0.2:r=8000 -c:a libmp3lame -f mp3",
       "\xD2\xF4\xC0\xD6.mp3", "\xD2\xF4\xC0\xD6.raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // ffmpeg writes to a plain name and the file is renamed afterwards, so the odd bytes stay out
    // of the command line. As `made` has no extension, the arguments give the format with -f.
    ASSERT_TRUE(Ffmpeg(c.make + " " + (m_folder / "made").string()));
    std::filesystem::rename(m_folder / "made", m_folder / c.source);
    ComPtr<IGraphBuilder> graph = NewGraph();
    ComPtr<IBaseFilter> parser = CreateFilter(CLSID_WAVEParser);
    graph->AddFilter(parser.Get(), u"Parser");
    AddWriter(graph.Get(), m_folder / c.target);
    ASSERT_EQ(graph->RenderFile(Wide(m_folder / c.source).c_str(), nullptr), S_OK);
    EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);
    graph = nullptr;
    // The WAV holds 0.2 s at 8000 Hz in 16 bits, 3200 bytes. An MP3 decoder may add or drop some
    // samples, so a lower bound serves both cases.
    EXPECT_GT(ReadBytes(m_folder / c.target).size(), 1000u);
    std::vector<std::string> names = {c.source, c.target};
    // The target can sort before its source, as .raw does before .wav, so the expected names are
    // put in order for the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(m_folder.Names(), names);
    std::filesystem::remove(m_folder / c.source);
    std::filesystem::remove(m_folder / c.target);
  }
}

TEST_F(Graph, PauseThenRunRunsToTheEnd) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  auto source = ComPtr<CScriptedSource>::Attach(
      new CScriptedSource({PcmType(1, 8000, 16)}, [](int index, CBaseOutputPin& pin, ComPtr<IMediaSample>& sample) {
        // Two samples of 16 bytes make the 32 bytes expected at the end: pausing first must
        // neither lose a sample nor write one twice.
        if (index == 2) return S_FALSE;
        HRESULT hr = pin.GetDeliveryBuffer(16, sample);
        if (SUCCEEDED(hr)) sample->SetActualDataLength(16);
        return hr;
      }));
  graph->AddFilter(source.Get(), u"Source");
  AddWriter(graph.Get(), m_folder / "out.raw");
  ASSERT_EQ(graph->Render(PinsOf(source.Get(), PINDIR_OUTPUT)[0].Get()), S_OK);
  ComPtr<IMediaControl> control;
  graph.As(control);
  ASSERT_EQ(control->Pause(), S_OK);
  // -1 is none of the filter states, so the value checked below has to come from GetState.
  OAFilterState state = -1;
  EXPECT_EQ(control->GetState(0, &state), S_OK);
  EXPECT_EQ(state, State_Paused);
  ComPtr<IBaseFilter> other = CreateFilter(CLSID_FileWriter);
  // The set of filters is fixed while the graph is paused or running, so a late one is refused.
  EXPECT_EQ(graph->AddFilter(other.Get(), u"Late"), VFW_E_NOT_STOPPED);
  EXPECT_EQ(RunToEnd(graph.Get()), EC_COMPLETE);
  EXPECT_EQ(control->GetState(0, &state), S_OK);
  // RunToEnd takes the graph on from Paused and leaves it stopped.
  EXPECT_EQ(state, State_Stopped);
  EXPECT_EQ(ReadBytes(m_folder / "out.raw").size(), 32u);
}

TEST_F(Graph, FiltersGetUniqueNamesAndLeaveWhenRemoved) {
  ComPtr<IGraphBuilder> graph = NewGraph();
  ComPtr<IBaseFilter> a = CreateFilter(CLSID_FileWriter);
  ComPtr<IBaseFilter> b = CreateFilter(CLSID_FileWriter);
  EXPECT_EQ(graph->AddFilter(a.Get(), u"Writer"), S_OK);
  // A success code: the second writer is added all the same, under a name made unique by a number,
  // as read back below.
  EXPECT_EQ(graph->AddFilter(b.Get(), u"Writer"), VFW_S_DUPLICATE_NAME);
  // The same filter cannot be in the graph twice, even under a name that is free.
  EXPECT_EQ(graph->AddFilter(a.Get(), u"Again"), E_INVALIDARG);
  FILTER_INFO info{};
  ASSERT_EQ(b->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(std::u16string(info.achName), u"Writer 0001");
  // `pGraph` is an IFilterGraph pointer, so the builder is cast to that interface before the two
  // are compared.
  EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(graph.Get()));
  // QueryFilterInfo adds a reference to the graph it returns, and keeping it would hold the graph
  // alive beyond the test.
  info.pGraph->Release();
  ComPtr<IBaseFilter> found;
  EXPECT_EQ(graph->FindFilterByName(u"Writer", found.ReleaseAndGetAddressOf()), S_OK);
  EXPECT_EQ(found, a);
  EXPECT_EQ(graph->RemoveFilter(a.Get()), S_OK);
  EXPECT_EQ(graph->RemoveFilter(a.Get()), VFW_E_NOT_FOUND);
  // The test's own reference keeps the filter alive after its removal, and with no graph to return
  // there is nothing to release this time.
  ASSERT_EQ(a->QueryFilterInfo(&info), S_OK);
  EXPECT_EQ(info.pGraph, nullptr);
}

}  // namespace
