// SPDX-License-Identifier: GPL-3.0-or-later
// A batch split over several runs, on several machines or as the tasks of a
// job array: shard K of N converts the sources whose path below the folder
// they were scanned from (or that of their folder, for whole albums) hashes
// to K modulo N, K counting from 0 as
// Kubernetes' JOB_COMPLETION_INDEX and a Slurm array 0-(N-1) do. The hash
// is FNV-1a of the path's own bytes, fixed by its definition, so every
// machine and every run that lists the same tree agrees on every file's
// shard, wherever the tree is mounted. Pure, any thread.
#pragma once

#include "converter/CBatchPlan.h"

#include <QByteArrayView>

#include <cstdint>
#include <string_view>

struct CBatchShard {
  // What the hash is taken of: the file's path, or its folder's, so that
  // every file of a folder (an album, for its ReplayGain) is in one shard.
  enum class Unit { kFile, kFolder };

  int index = 0;  // K, 0 <= K < count
  int count = 1;  // N; 1: the whole batch

  // Whether `source` is one of this shard's.
  bool Holds(const CBatchSource& source, Unit unit = Unit::kFile) const;
};

// The 64-bit FNV-1a hash of `bytes`.
std::uint64_t Fnv1a64(QByteArrayView bytes);

// "K/N" with whole numbers 0 <= K < N; false, leaving `shard`, for anything
// else.
bool ParseBatchShard(std::string_view text, CBatchShard& shard);
