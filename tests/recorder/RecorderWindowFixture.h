// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the Recorder window tests: the window under the offscreen
// platform over the scripted wave input device and the scripted mixer, with
// a save dialog and a recovery question that answer from queues, a state
// home of the test's own for the recordings, and the test mixer's lines.
#pragma once

#include "platform/winmm/MixerBackendFactory.h"
#include "platform/winmm/WaveInBackendFactory.h"
#include "platform/winmm/sim/SimMixerBackend.h"
#include "platform/winmm/sim/SimWaveInBackend.h"
#include "recorder/LineChart.h"
#include "recorder/RecorderWindow.h"
#include "tests/recorder/RecorderTestSupport.h"
#include "tests/support/PrivateStateHome.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

// Answers the save dialog from a queue (nothing: cancelled) and remembers how
// it was asked.
class AnsweringDialog : public SaveFileDialog {
 public:
  std::optional<SaveAnswer> Ask(QWidget*, const SaveRequest& request) override;
  std::deque<std::optional<QString>> answers;
  // The save type each answer picks; none left: the one the dialog showed.
  std::deque<int> answerTypes;
  int asked = 0;
  SaveRequest lastRequest;
};

// Runs an export at once, on the test's thread; with `cancelAt`, the user
// cancels once it has reported that share done.
class AnsweringProgress : public ExportProgress {
 public:
  void Run(QWidget*, const QString& text, const Work& work) override;
  std::optional<double> cancelAt;
  int runs = 0;
  QString lastText;
};

// Answers the question about an unsaved take from a queue (none left:
// cancel) and counts how often it was asked.
class AnsweringTakeQuestion : public UnsavedTakeQuestion {
 public:
  Answer Ask(QWidget*) override;
  std::deque<Answer> answers;
  int asked = 0;
};

// Answers the question about left recordings from a queue (none left:
// later) and remembers what it was asked.
class AnsweringQuestion : public RecoveryQuestion {
 public:
  Answer Ask(QWidget*, const QString& text) override;
  std::deque<Answer> answers;
  QStringList asked;
};

constexpr DWORD kMicLine = 1, kStereoMixLine = 2, kCdLine = 3, kLineInLine = 4, kMonoMixLine = 5, kAuxLine = 6;

inline MixerTopology TestMixer() {
  return SimWaveInMixer({
      SimSourceLine(kMicLine, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone", 40000),
      SimSourceLine(kStereoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Stereo Mix", 30000),
      SimSourceLine(kCdLine, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC, "CD Audio", 20000),
      SimSourceLine(kLineInLine, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", 10000),
      SimSourceLine(kMonoMixLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Mono Mix", 5000),
      SimSourceLine(kAuxLine, MIXERLINE_COMPONENTTYPE_SRC_ANALOG, "Aux", 7000),
  });
}

class RecorderWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeWindow(); }

  // A window as the program makes it; the one before goes first, as a
  // program that ended before the next started. Its start-up finds the
  // question about left recordings and the save dialog answered so.
  void MakeWindow(std::deque<RecoveryQuestion::Answer> questionAnswers = {},
                  std::deque<std::optional<QString>> dialogAnswers = {}) {
    window.reset();
    auto answering = std::make_unique<AnsweringDialog>();
    dialog = answering.get();
    dialog->answers = std::move(dialogAnswers);
    auto answeringQuestion = std::make_unique<AnsweringQuestion>();
    question = answeringQuestion.get();
    question->answers = std::move(questionAnswers);
    auto answeringTake = std::make_unique<AnsweringTakeQuestion>();
    takeQuestion = answeringTake.get();
    auto answeringProgress = std::make_unique<AnsweringProgress>();
    progress = answeringProgress.get();
    window = std::make_unique<RecorderWindow>(std::move(answering), std::move(answeringQuestion),
                                              std::move(answeringTake), std::move(answeringProgress));
  }

  template <typename T>
  T* Find(const char* name) {
    return ::Find<T>(*window, name);
  }
  QComboBox* Combo(const char* name) { return Find<QComboBox>(name); }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QLabel* Label(const char* name) { return Find<QLabel>(name); }
  QSlider* Slider(const char* name) { return Find<QSlider>(name); }
  QLineEdit* DelayBox() { return Find<QLineEdit>("延时_编辑框"); }
  LineChart* Chart() { return Find<LineChart>("曲线图控件1"); }

  void Click(const char* name) { ::Click(*window, name); }
  void Pick(const char* name, int index) { ::Pick(*window, name, index); }

  // Lets both devices take in `milliseconds` of sound in steps small enough
  // for the recorder's two buffers never to overrun.
  void Advance(int milliseconds) {
    for (int done = 0; done < milliseconds; done += 10) wave->AdvanceMilliseconds(10);
  }
  void AdvanceFrames(int frames) {
    for (; frames > 0; frames -= 500) wave->AdvanceFrames(static_cast<std::uint64_t>(std::min(frames, 500)));
  }

  DWORD Volume(DWORD lineId) const {
    const MixerTopology topology = mixer->Topology();
    for (const auto& source : topology.destinations.at(0).sources)
      if (source.lineId == lineId) return source.volume.at(0);
    ADD_FAILURE() << "no line " << lineId;
    return 0;
  }
  int SelectedLine() const {
    const MixerTopology topology = mixer->Topology();
    const auto& destination = topology.destinations.at(0);
    for (std::size_t i = 0; i < destination.selected.size(); ++i)
      if (destination.selected[i]) return static_cast<int>(destination.sources[i].lineId);
    return -1;
  }

  // The Recording row of the window's state table.
  void ExpectRecordingState() {
    for (const char* name : {"录制_按钮", "暂停_按钮", "继续_按钮", "停止_按钮"})
      EXPECT_TRUE(Button(name)->isEnabled()) << name;
    for (const char* name : {"声道_组合框", "采样率_组合框", "采样大小_组合框"})
      EXPECT_FALSE(Combo(name)->isEnabled()) << name;
    EXPECT_TRUE(DelayBox()->isEnabled());
    EXPECT_EQ(window->WaveformTimer().Period(), 1);
    EXPECT_EQ(window->TimeTimer().Period(), 100);
    EXPECT_FALSE(window->DelayTimer().IsRunning());
    EXPECT_TRUE(window->Recorder().IsRecording());
  }

  std::int32_t Channels() {
    std::int32_t channels = 0;
    window->Recorder().GetFormat(&channels, nullptr, nullptr);
    return channels;
  }

  PrivateStateHome state;
  std::shared_ptr<SimWaveInBackend> wave = std::make_shared<SimWaveInBackend>(1, SimClock::Virtual);
  ScopedWaveInBackend waveScope{wave};
  std::shared_ptr<SimMixerBackend> mixer = std::make_shared<SimMixerBackend>(TestMixer());
  ScopedMixerBackend mixerScope{mixer};
  QTemporaryDir dir;
  AnsweringDialog* dialog = nullptr;
  AnsweringQuestion* question = nullptr;
  AnsweringTakeQuestion* takeQuestion = nullptr;
  AnsweringProgress* progress = nullptr;
  std::unique_ptr<RecorderWindow> window;
};
