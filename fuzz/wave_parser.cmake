fuzz_target(wave_parser dshow_system)
