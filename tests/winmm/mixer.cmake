module_test(NAME winmm_mixer_tests MODULE winmm
  SOURCES mixer_scripted_test.cpp mixer_pulse_topology_test.cpp
  LIBS winmm_mixer)
module_test(NAME winmm_mixer_pulse_tests MODULE winmm
  SOURCES mixer_pulse_test.cpp
  LIBS winmm_mixer
  USES_SOUND_SERVER)
