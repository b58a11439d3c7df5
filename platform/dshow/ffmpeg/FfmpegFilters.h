// SPDX-License-Identifier: GPL-3.0-or-later
// Registers the filters built on FFmpeg with the layer's COM: the FFmpeg
// source under CLSID_FfmpegSource, the audio file renderer under
// CLSID_FfmpegAudioFileRenderer, and each audio compressor whose encoder
// this FFmpeg has under its own class, listed in the audio compressor
// category (CLSID_AudioCompressorCategory) by a device moniker whose
// "FriendlyName" is the compressor's, in the category's order.
//
// Once per process: later calls do nothing. Any thread; RegisterSystemFilters
// calls it at start-up.
#pragma once

void RegisterFfmpegFilters();
