// SPDX-License-Identifier: GPL-3.0-or-later
#include "MediaTools.h"

#include <sstream>

// Builds an aevalsrc expression: 440 Hz first, plus 660 Hz after a bar when there are exactly two
// channels.
std::string TestSignal(int rate, int channels, double seconds) {
  std::ostringstream source;
  source << "aevalsrc=0.4*sin(2*PI*440*t)+0.05*(random(0)-0.5)";
  if (channels == 2) source << "|0.3*sin(2*PI*660*t)+0.05*(random(1)-0.5)";
  source << ":s=" << rate << ":d=" << seconds;
  return source.str();
}
