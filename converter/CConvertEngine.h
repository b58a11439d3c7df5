// What the converter window asks of its conversion engine. A seam: the
// program uses CAudioConvertEngine over AudioConvert, tests script their own.
//
// Every call is made on the window's thread and blocks it; Convert returns
// only when the conversion has ended. Texts are UTF-8.
#pragma once

#include <string>

class CConvertEngine {
 public:
  virtual ~CConvertEngine() = default;
  // 1 when the engine is ready (its filter installed), else 0.
  virtual int PrepareConverter() = 0;
  // The number of output formats of the current codec; 0 when there is none.
  virtual int GetFormatCount() = 0;
  // A short description of format `index`, such as
  // "128 kBit/s, 44100 Hz, 立体声"; empty for an index the codec lacks.
  virtual std::string GetFormatName(int index) = 0;
  // Converts `source` into `target` in format `formatIndex`: 1 when done,
  // else 0; a failure leaves an existing target as it was.
  virtual int Convert(const std::string& source, const std::string& target, int formatIndex) = 0;
};
