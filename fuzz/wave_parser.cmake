# SPDX-License-Identifier: GPL-3.0-or-later
fuzz_target(wave_parser dshow_system)
