// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

class CDebugAreas {
 public:
  CDebugAreas() {
    const char* setting = std::getenv("AUDIOTOOLS_DEBUG");
    if (!setting) return;
    std::string_view text(setting);
    // These words count only as the whole setting: "all,pulse" is a list naming two areas, "all"
    // and "pulse".
    if (text == "1" || text == "all") {
      m_all = true;
      return;
    }
    if (text.empty() || text == "0") return;
    // Appended piece by piece: GCC 12 at -O3 takes "," + std::string&& for
    // an overlapping copy and warns (-Wrestrict, GCC bug 105329).
    m_list.append(",").append(text).append(",");
  }

  bool Any() const { return m_all || !m_list.empty(); }
  // The commas around the needle keep parts of names from matching: in ",pulse,ffmpeg," the area
  // "ffm" is looked for as ",ffm," and not found. Spaces are kept, so "pulse, com" does not turn
  // on "com".
  bool Has(std::string_view area) const {
    if (m_all) return true;
    if (m_list.empty()) return false;
    std::string needle;
    needle.append(",").append(area).append(",");
    return m_list.find(needle) != std::string::npos;
  }

 private:
  bool m_all = false;
  std::string m_list;  // ",pulse,ffmpeg," so that a whole name is matched
};

// Built by the first call, under the language's guard for local statics, so threads may race to
// it; later changes to the environment have no effect.
const CDebugAreas& Areas() {
  static const CDebugAreas areas;
  return areas;
}

}  // namespace

void OutputDebugStringA(LPCSTR text) {
  if (!text || !Areas().Any()) return;
  std::fputs(text, stderr);
}

bool DebugTraceEnabled(const char* area) { return area && Areas().Has(area); }

void DebugTrace(const char* area, const char* format, ...) {
  if (!DebugTraceEnabled(area)) return;
  char message[1024];
  va_list arguments;
  va_start(arguments, format);
  // A message longer than 1023 characters is cut there; the line break is added afterwards and
  // survives.
  std::vsnprintf(message, sizeof message, format, arguments);
  va_end(arguments);
  std::string line = std::string("audiotools[") + area + "]: " + message + "\n";
  OutputDebugStringA(line.c_str());
}
