// SPDX-License-Identifier: GPL-3.0-or-later
// The albums of a batch, for their ReplayGain: an album is the files of one
// source folder, whichever scan found them and however the targets are
// laid out. Pure, any thread.
#pragma once

#include "converter/CConversionBatch.h"

#include <vector>

// Gives each job the number of its source's folder (CBatchJob::album),
// counting from 0 in the order the folders first come.
void NumberAlbums(std::vector<CBatchJob>& jobs);
