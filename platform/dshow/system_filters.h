// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in classes, as an OS with DirectShow installed has them.
#pragma once

// Registers the Filter Graph Manager, the System Device Enumerator, the file
// source, the WAVE Parser and the File Writer under their published CLSIDs,
// then the FFmpeg part (its source and the audio compressor category).
// Once per process: later calls do nothing. Any thread; the programs call it
// at start-up, before COM is used.
void RegisterSystemFilters();
