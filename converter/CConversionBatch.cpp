// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CConversionBatch.h"

#include "converter/TargetFolders.h"
#include "platform/posix/PermittedLink.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

// Zero and negative weights count as 1, so a source whose size is unknown (-1) still moves the
// progress.
std::int64_t WeightOf(const CBatchJob& job) { return std::max<std::int64_t>(job.weight, 1); }

}  // namespace

CConversionBatch::CConversionBatch(std::vector<CBatchJob> jobs, ConversionOutput output, int workers,
                                   WorkerFactory factory, EndedNotice ended, const ThreadStarter& start)
    : m_output(std::move(output)),
      m_factory(std::move(factory)),
      m_ended(std::move(ended)),
      m_started(std::chrono::steady_clock::now()) {
  m_jobs.reserve(jobs.size());
  std::size_t toConvert = 0;
  for (CBatchJob& job : jobs) {
    const ConversionFailure failure = job.failure;
    const CJobState state = failure != ConversionFailure::kNone ? CJobState::kFailed
                            : job.skip                          ? CJobState::kSkipped
                                                                : CJobState::kWaiting;
    const bool toConvertNow = state == CJobState::kWaiting;
    toConvert += toConvertNow ? 1 : 0;
    if (job.album >= 0) {
      const auto album = static_cast<std::size_t>(job.album);
      if (album >= m_albumJobs.size()) {
        m_albumJobs.resize(album + 1);
        m_albumLeft.resize(album + 1, 0);
      }
      m_albumJobs[album].push_back(static_cast<int>(m_jobs.size()));
      m_albumGains.resize(m_albumJobs.size());
      m_albumLeft[album] += toConvertNow ? 1 : 0;
    }
    m_targets.Reserve(QByteArray::fromStdString(job.target));
    m_jobs.push_back(Job{std::move(job), state, failure});
  }
  const std::size_t count = std::min(static_cast<std::size_t>(std::clamp(workers, 1, kMostWorkers)), toConvert);
  m_slots.resize(count);
  m_running = static_cast<int>(count);
  m_finished = m_started;
  m_threads.reserve(count);
  try {
    for (std::size_t slot = 0; slot < count; ++slot) m_threads.push_back(start([this, slot] { WorkerMain(slot); }));
  } catch (const std::system_error&) {
    // The system gives no more threads (its limit of tasks or of address
    // space): the batch goes on with those it has.
    GoOnWithoutWorkers(count - m_threads.size());
  }
}

void CConversionBatch::GoOnWithoutWorkers(std::size_t missing) {
  bool ended = false;
  {
    std::lock_guard guard(m_lock);
    m_running -= static_cast<int>(missing);
    if (m_threads.empty()) {
      for (Job& job : m_jobs)
        if (job.state == CJobState::kWaiting) {
          job.state = CJobState::kFailed;
          job.failure = ConversionFailure::kNoWorker;
        }
    }
    // The workers there are may have done every job meanwhile; the last of
    // them could not tell the end, which was not yet to come.
    ended = !m_threads.empty() && m_running == 0;
    if (ended) m_finished = std::chrono::steady_clock::now();
  }
  if (ended && m_ended) m_ended();
}

CConversionBatch::~CConversionBatch() {
  Stop();
  for (std::thread& thread : m_threads) thread.join();
}

void CConversionBatch::Stop() {
  std::lock_guard guard(m_lock);
  m_stopped = true;
  for (const Slot& slot : m_slots)
    if (slot.worker) slot.worker->Stop();
  m_workChanged.notify_all();
}

bool CConversionBatch::Stopping() const {
  std::lock_guard guard(m_lock);
  return m_stopped;
}

void CConversionBatch::WorkerMain(std::size_t slot) {
  {
    std::unique_ptr<CConvertWorker> worker = m_factory();
    {
      // From here on a stop reaches the worker; one that came earlier keeps
      // it from taking a job.
      std::lock_guard guard(m_lock);
      m_slots[slot].worker = worker.get();
    }
    for (Work work = TakeWork(slot); work.job >= 0; work = TakeWork(slot)) {
      if (work.albumGain) {
        WriteAlbumGain(*worker, work.job);
        continue;
      }
      const int album = FinishJob(slot, work.job, ConvertJob(*worker, static_cast<std::size_t>(work.job)));
      if (album >= 0) CombineAlbum(*worker, album);
    }
    std::lock_guard guard(m_lock);
    m_slots[slot].worker = nullptr;
  }
  // The converter is gone (and with it whatever the worker's thread held)
  // before the batch reports its end.
  bool last = false;
  {
    std::lock_guard guard(m_lock);
    last = --m_running == 0;
    if (last) {
      // Only a stop leaves an album unfinished.
      for (Job& job : m_jobs) StopAwaitingLocked(job);
      m_finished = std::chrono::steady_clock::now();
    }
  }
  if (last && m_ended) m_ended();
}

CConvertResult CConversionBatch::ConvertJob(CConvertWorker& worker, std::size_t index) {
  // Only this worker changes the job's target, under the lock.
  const CBatchJob& job = m_jobs[index].job;
  if (!job.subfolders.empty() && !MakeTargetFolders(job.outputFolder, job.subfolders))
    return {ConversionFailure::kOutputFolderNotWritable};
  const TargetCommit commit = job.taken == CTakenTarget::kReplace ? TargetCommit::kReplace : TargetCommit::kNew;
  for (int renumbered = 0;; ++renumbered) {
    // Through a link at the target only where the kernel's rule would
    // follow it: one another user planted is replaced itself.
    const std::string written = FollowPermittedLinks(job.target);
    CConvertResult result = worker.Convert(job.source, written, m_output, commit);
    // A second attempt at once catches a passing failure (a file still being
    // written, a busy device) without holding up the rest.
    if (!result.Converted() && result.failure != ConversionFailure::kTargetExists && !Stopping())
      result = worker.Convert(job.source, written, m_output, commit);
    if (result.failure != ConversionFailure::kTargetExists || job.taken != CTakenTarget::kRenumber ||
        renumbered == kMostRenumbers || Stopping())
      return result;
    RenumberTarget(index);
  }
}

void CConversionBatch::RenumberTarget(std::size_t index) {
  std::lock_guard guard(m_lock);
  CBatchJob& job = m_jobs[index].job;
  // The first " (n)" free at this moment, on disk and among the batch's
  // own names.
  const auto onDisk = [](const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
  };
  job.target =
      m_targets.Claim(QByteArray::fromStdString(job.plainTarget), QByteArray::fromStdString(job.extension), onDisk)
          .toStdString();
}

CConversionBatch::Work CConversionBatch::TakeWork(std::size_t slot) {
  std::unique_lock lock(m_lock);
  m_slots[slot].job = -1;
  for (;;) {
    if (m_stopped) return {};
    if (!m_albumWrites.empty()) {
      const int job = m_albumWrites.front();
      m_albumWrites.pop_front();
      return {job, true};
    }
    while (m_nextJob < m_jobs.size() && m_jobs[m_nextJob].state != CJobState::kWaiting) ++m_nextJob;
    if (m_nextJob < m_jobs.size()) {
      const int job = static_cast<int>(m_nextJob++);
      m_jobs[static_cast<std::size_t>(job)].state = CJobState::kConverting;
      m_slots[slot].job = job;
      m_lastStarted = job;
      ++m_busy;
      return {job, false};
    }
    // Nothing now; an album that a running conversion ends brings gains to
    // write.
    if (m_albumJobs.empty() || m_busy == 0) return {};
    m_workChanged.wait(lock);
  }
}

int CConversionBatch::FinishJob(std::size_t slot, int job, CConvertResult result) {
  std::lock_guard guard(m_lock);
  m_slots[slot].job = -1;
  Job& finished = m_jobs[static_cast<std::size_t>(job)];
  const int album = finished.job.album;
  const int ended = album >= 0 && m_albumLeft[static_cast<std::size_t>(album)] == 1 ? album : -1;
  // The worker stays busy while it combines the album its job ends (below).
  if (ended < 0 || (!result.Converted() && m_stopped)) {
    --m_busy;
    m_workChanged.notify_all();
  }
  if (!result.Converted() && m_stopped) {
    // A conversion that a stop ended did not fail: its job waits again, and
    // its album stays unfinished.
    finished.state = CJobState::kWaiting;
    finished.failure = ConversionFailure::kStopped;
    return -1;
  }
  if (result.failure == ConversionFailure::kTargetExists && finished.job.taken == CTakenTarget::kSkip) {
    // What took the name meanwhile is kept, as an existing target is.
    finished.state = CJobState::kSkipped;
  } else if (!result.Converted()) {
    finished.state = CJobState::kFailed;
    finished.failure = result.failure;
  } else if (album < 0) {
    finished.state = CJobState::kConverted;
  } else {
    finished.awaitingAlbum = true;  // still converting, at 100 %
    finished.loudness = std::move(result.loudness);
  }
  if (album < 0) return -1;
  return --m_albumLeft[static_cast<std::size_t>(album)] == 0 ? album : -1;
}

void CConversionBatch::CombineAlbum(CConvertWorker& worker, int album) {
  std::vector<std::shared_ptr<const CTrackLoudness>> measured;
  {
    std::lock_guard guard(m_lock);
    for (int index : m_albumJobs[static_cast<std::size_t>(album)])
      if (m_jobs[static_cast<std::size_t>(index)].awaitingAlbum)
        measured.push_back(m_jobs[static_cast<std::size_t>(index)].loudness);
  }
  const std::optional<CAlbumGain> gain = measured.empty() ? std::nullopt : worker.CombineAlbumGain(measured);
  std::lock_guard guard(m_lock);
  --m_busy;
  m_workChanged.notify_all();
  if (gain) m_albumGains[static_cast<std::size_t>(album)] = *gain;
  for (int index : m_albumJobs[static_cast<std::size_t>(album)]) {
    Job& job = m_jobs[static_cast<std::size_t>(index)];
    if (!job.awaitingAlbum) continue;
    job.loudness.reset();
    if (gain) {
      m_albumWrites.push_back(index);
    } else {
      // Silence has no gain to write: the targets are done.
      job.awaitingAlbum = false;
      job.state = CJobState::kConverted;
    }
  }
}

void CConversionBatch::WriteAlbumGain(CConvertWorker& worker, int index) {
  std::string target;
  CAlbumGain gain;
  {
    std::lock_guard guard(m_lock);
    const Job& job = m_jobs[static_cast<std::size_t>(index)];
    // Where its conversion wrote, through the same link.
    target = FollowPermittedLinks(job.job.target);
    gain = m_albumGains[static_cast<std::size_t>(job.job.album)];
  }
  const ConversionFailure failure = worker.WriteAlbumGain(target, gain);
  std::lock_guard guard(m_lock);
  Job& job = m_jobs[static_cast<std::size_t>(index)];
  if (failure == ConversionFailure::kStopped || (failure != ConversionFailure::kNone && m_stopped)) {
    StopAwaitingLocked(job);
    return;
  }
  job.awaitingAlbum = false;
  job.state = failure == ConversionFailure::kNone ? CJobState::kConverted : CJobState::kFailed;
  job.failure = failure;
}

void CConversionBatch::StopAwaitingLocked(Job& job) {
  if (!job.awaitingAlbum) return;
  job.awaitingAlbum = false;
  job.loudness.reset();
  job.state = CJobState::kWaiting;
  job.failure = ConversionFailure::kStopped;
}

// The caller holds m_lock. A share of 0.756 gives 75 and one above 1 gives 100; a negative share,
// or no converter, gives -1.
int CConversionBatch::PercentLocked(const Slot& slot) const {
  const double share = slot.worker ? slot.worker->Progress() : -1.0;
  return share < 0 ? -1 : static_cast<int>(std::floor(std::min(share, 1.0) * 100.0));
}

CBatchReport CConversionBatch::Report() {
  std::lock_guard guard(m_lock);
  CBatchReport report;
  report.total = static_cast<int>(m_jobs.size());
  report.lastStarted = m_lastStarted;
  report.stopped = m_stopped;
  report.finished = m_running == 0;

  std::vector<int> percents(m_jobs.size(), -1);
  for (const Slot& slot : m_slots)
    if (slot.job >= 0) percents[static_cast<std::size_t>(slot.job)] = PercentLocked(slot);

  double weightDone = 0;
  double weightAll = 0;
  double weightSkipped = 0;
  for (std::size_t index = 0; index < m_jobs.size(); ++index) {
    Job& job = m_jobs[index];
    const double weight = static_cast<double>(WeightOf(job.job));
    weightAll += weight;
    const int percent = job.awaitingAlbum ? 100 : job.state == CJobState::kConverting ? percents[index] : -1;
    switch (job.state) {
      case CJobState::kConverted:
        ++report.converted;
        weightDone += weight;
        break;
      case CJobState::kFailed:
        ++report.failed;
        weightDone += weight;
        break;
      case CJobState::kSkipped:
        ++report.skipped;
        weightDone += weight;
        weightSkipped += weight;
        break;
      case CJobState::kConverting:
        weightDone += weight * std::max(percent, 0) / 100.0;
        break;
      case CJobState::kWaiting:
        break;
    }
    if (job.state != job.reportedState || percent != job.reportedPercent || job.failure != job.reportedFailure) {
      report.changed.push_back({static_cast<int>(index), job.state, percent, job.failure, job.job.target});
      job.reportedState = job.state;
      job.reportedPercent = percent;
      job.reportedFailure = job.failure;
    }
  }
  report.share = weightAll > 0 ? weightDone / weightAll : 1.0;

  const auto now = report.finished ? m_finished : std::chrono::steady_clock::now();
  report.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_started);
  // The time to go follows the work done so far; skipped jobs took none.
  const double workAll = weightAll - weightSkipped;
  const double workShare = workAll > 0 ? (weightDone - weightSkipped) / workAll : 1.0;
  if (report.finished)
    report.remaining = std::chrono::milliseconds(0);
  else if (workShare > 0)
    report.remaining = std::chrono::milliseconds(
        static_cast<std::int64_t>(static_cast<double>(report.elapsed.count()) * (1.0 - workShare) / workShare));
  return report;
}
