if(TARGET dshow_system)
  fuzz_target(wave_parser dshow_system)
endif()
