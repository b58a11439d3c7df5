// SPDX-License-Identifier: GPL-3.0-or-later
// One batch of conversions on worker threads, without a window: the
// converter window drives it, and so can any other front end.
//
// The rules: jobs start in their order, each on the next free worker; a job
// whose conversion fails is tried once more at once, on the same worker,
// and then counts as failed, with the fault of that second attempt. With
// one worker the conversions run exactly in job order. A job marked to skip
// is never converted and counts as skipped from the start. A job whose
// target lies in folders below the output folder has them made first (a
// folder that cannot be made fails it with kOutputFolderNotWritable, never
// converted). Stop ends every running conversion at once (each worker's
// Stop) and starts no more; the jobs that did not finish go back to
// waiting, and those whose conversion the stop ended say kStopped: a stop
// is not a failure. A job planned to fail fails from the start, with its
// reason, never converted. A job that must keep what has its target's name
// when it completes (CTakenTarget) is skipped, or converted again under the
// first " (n)" name free at that moment (a name no job of the batch has),
// and its reports tell its new target. A link at a target is written
// through only where the kernel's protected-symlinks rule would follow it
// (FollowPermittedLinks); otherwise the link itself is replaced. The faults only the batch can see (a stop, a target
// that would replace a source) are its own to set, whatever the worker
// gave.
//
// Albums: the jobs that share an album number have their album's
// ReplayGain written once every one of them has ended. Until then a
// converted job of an album stays converting (at 100 %); then the worker
// that ended the album's last job combines what their conversions measured
// (CombineAlbumGain), and the workers write the album's gain into the
// converted targets one each, before they take the next conversion; each
// becomes converted, or failed with the reason its target could not take
// the gain. A worker with nothing left to take waits while a conversion
// runs that may end an album, so that the album's targets are written on
// every worker, not on the last alone. An album that a stop leaves
// unfinished is not written: its converted jobs wait again, stopped, like
// every job the stop ended.
//
// Threads: the constructor starts the workers and returns; each worker
// makes its converter on its own thread through the factory, uses it for
// its jobs and destroys it there. Stop and Report may be called from any
// thread and never wait for a conversion: they take the batch's lock, which
// the workers hold only to hand out work and record results. The last
// worker to end calls the `ended` notice on its own thread, holding no lock
// of the batch's, so that a front end need not poll for the end. The
// destructor stops the batch and joins the workers, which ends their
// conversions first.
#pragma once

#include "conversion/ConversionFailure.h"
#include "conversion/ConversionOutput.h"
#include "converter/CBatchTargets.h"
#include "converter/CConvertWorker.h"
#include "converter/ThreadStarter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What a job does with a file that has its target's name when its
// conversion completes (one that came while it converted, or one it was
// planned to replace).
enum class CTakenTarget {
  kReplace,   // takes its place atomically
  kSkip,      // keeps it: the job is skipped
  kRenumber,  // keeps it: the job converts again under the first " (n)" free then
};

struct CBatchJob {
  std::string source;  // the file's own bytes
  std::string target;  // claimed for this job alone
  CTakenTarget taken = CTakenTarget::kReplace;
  // With kRenumber: the target before any " (n)", and the extension it ends
  // with, for the next free name.
  std::string plainTarget;
  std::string extension;
  // The job's share of the batch's progress: the source's size, say. A job
  // of weight 0 counts as 1.
  std::int64_t weight = 1;
  // The target's folders below the output folder, "a/b", made before the
  // conversion; empty when the target is right in the output folder.
  std::string outputFolder;
  std::string subfolders;
  bool skip = false;  // the target is kept as it is
  // Why the job fails without a conversion (its target would replace a
  // source), kNone for a job to convert.
  ConversionFailure failure = ConversionFailure::kNone;
  // The jobs of one album (NumberAlbums, AlbumNumbers.h) share a number from 0; -1: none.
  int album = -1;
};

enum class CJobState { kWaiting, kConverting, kConverted, kFailed, kSkipped };

struct CJobProgress {
  int job = 0;
  CJobState state = CJobState::kWaiting;
  // Whole percent done while converting; -1 when not known.
  int percent = -1;
  // Why a failed job failed; kStopped for one whose conversion a stop
  // ended, which waits again; kNone otherwise.
  ConversionFailure failure = ConversionFailure::kNone;
  // The target the job writes, which a renumbering changes.
  std::string target;
};

// What changed since the previous report, and where the batch stands.
struct CBatchReport {
  std::vector<CJobProgress> changed;  // in job order
  int total = 0;
  int converted = 0;
  int failed = 0;
  int skipped = 0;
  int lastStarted = -1;  // the job that started last, -1 before the first
  double share = 0.0;    // of the whole batch, by weight, 0 to 1
  std::chrono::milliseconds elapsed{0};
  std::chrono::milliseconds remaining{-1};  // -1 until it can be told
  bool stopped = false;                     // Stop was asked for
  bool finished = false;                    // every worker has ended; nothing changes any more
};

class CConversionBatch {
 public:
  // Called once on each worker's thread; never gives null.
  using WorkerFactory = std::function<std::unique_ptr<CConvertWorker>()>;
  // Called once the batch has ended, on the last worker's thread (or, when
  // the system gave fewer threads than asked and those it gave were done
  // before it said so, on the constructor's); it may call Report. A batch
  // without jobs to convert, or without any thread, has ended when it is
  // made and makes no call.
  using EndedNotice = std::function<void()>;

  // The most workers a batch runs, whatever it is asked or the machine's
  // cores: each is a thread with its own decoder and encoder, and a disk
  // goes no faster for more.
  static constexpr int kMostWorkers = 256;

  // Starts min(`workers`, kMostWorkers, number of jobs to convert) workers
  // (at least one when there are such jobs), which convert them as `output`
  // says. When the system gives fewer threads, the batch goes on with those
  // it gave; with none, every job to convert fails at once with kNoWorker
  // (and the batch has ended when it is made).
  CConversionBatch(std::vector<CBatchJob> jobs, ConversionOutput output, int workers, WorkerFactory factory,
                   EndedNotice ended, const ThreadStarter& start = StartThread);
  ~CConversionBatch();
  CConversionBatch(const CConversionBatch&) = delete;
  CConversionBatch& operator=(const CConversionBatch&) = delete;

  void Stop();
  // Takes what changed since the last report (the first reports every job
  // that left the waiting state) with the batch's totals.
  CBatchReport Report();

 private:
  struct Job {
    CBatchJob job;
    CJobState state = CJobState::kWaiting;
    ConversionFailure failure = ConversionFailure::kNone;
    int reportedPercent = -1;
    CJobState reportedState = CJobState::kWaiting;
    ConversionFailure reportedFailure = ConversionFailure::kNone;
    // Converted, waiting for its album's gain; with what it measured.
    bool awaitingAlbum = false;
    std::shared_ptr<const CTrackLoudness> loudness = nullptr;
  };
  // What a worker converts now, so that Stop and Report reach it.
  struct Slot {
    CConvertWorker* worker = nullptr;
    int job = -1;
  };
  // A worker's next piece of work: a job to convert, or a converted job of
  // a finished album whose gain to write.
  struct Work {
    int job = -1;  // -1: nothing is left
    bool albumGain = false;
  };

  void WorkerMain(std::size_t slot);
  // The `missing` last workers could not be started.
  void GoOnWithoutWorkers(std::size_t missing);
  // The next work for the worker in `slot`, album gains first: a job to
  // convert is marked converting. Waits while there is none yet but a
  // conversion that may end an album runs; none when nothing is left or
  // the batch is stopping.
  [[nodiscard]] Work TakeWork(std::size_t slot);
  // Converts job `index` on `worker`, with its folders, its retry, and its
  // renumbering when its name was taken meanwhile.
  CConvertResult ConvertJob(CConvertWorker& worker, std::size_t index);
  // Gives job `index` the first " (n)" name free now.
  void RenumberTarget(std::size_t index);
  // The most times a job is converted again under a new name.
  static constexpr int kMostRenumbers = 20;
  // Records what the job's conversion gave; the job's album when that was
  // the album's last job to end, else -1.
  int FinishJob(std::size_t slot, int job, CConvertResult result);
  // Combines the finished album's loudness and hands its converted jobs
  // out to be written; without a gain to write they are converted at once.
  void CombineAlbum(CConvertWorker& worker, int album);
  void WriteAlbumGain(CConvertWorker& worker, int job);
  // A job of an album that cannot be finished now: it waits again, stopped.
  static void StopAwaitingLocked(Job& job);
  bool Stopping() const;
  int PercentLocked(const Slot& slot) const;

  const ConversionOutput m_output;
  const WorkerFactory m_factory;
  const EndedNotice m_ended;
  const std::chrono::steady_clock::time_point m_started;

  mutable std::mutex m_lock;
  std::vector<Job> m_jobs;
  // Per album: its jobs, how many of them are still to end, and its gain
  // once combined.
  std::vector<std::vector<int>> m_albumJobs;
  std::vector<int> m_albumLeft;
  std::vector<CAlbumGain> m_albumGains;
  std::deque<int> m_albumWrites;  // converted jobs whose album's gain to write
  // Workers converting, or combining the album their conversion ended: an
  // album gain may still come from them.
  int m_busy = 0;
  std::condition_variable m_workChanged;  // work came, or may no longer come
  CBatchTargets m_targets;                // every job's target, and those renumbering claims
  std::vector<Slot> m_slots;
  std::size_t m_nextJob = 0;
  int m_lastStarted = -1;
  int m_running = 0;  // workers not yet ended
  bool m_stopped = false;
  std::chrono::steady_clock::time_point m_finished;

  std::vector<std::thread> m_threads;  // last: started once the rest exists
};
