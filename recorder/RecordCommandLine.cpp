// SPDX-License-Identifier: GPL-3.0-or-later
#include "recorder/RecordCommandLine.h"

#include "recorder/SaveTypes.h"

#include <QString>

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>

namespace {

// Turns argv into RecordOptions in two passes and supplies the help text. The first pass looks for
// --help and --version, which win over everything else, and for --record; without that one the
// answer is the window and unknown arguments are left alone. The second pass runs just for a
// recording: it pairs each option with its value, checks the value and stores it. The file type is
// settled last, once FILE is known. A failure comes back as false with a message in error; nothing
// here prints or exits.
constexpr const char* kHelp =
    "usage: recorder [--record FILE [OPTIONS]]\n"
    "       recorder --version | --help\n"
    "Records the computer's audio input. Without arguments it opens its window;\n"
    "with --record it records into FILE without a window and without a display,\n"
    "until --duration has passed or Ctrl-C (or SIGTERM) ends it, and then saves\n"
    "FILE whole.\n"
    "\n"
    "  --record FILE      record into FILE, which must not exist yet\n"
    "  --duration TIME    stop after TIME: 90 (seconds), 45s, 30m, 1h30m\n"
    "  --source SOURCE    default (the desktop's default input, the default),\n"
    "                     monitor (what the computer plays), or a source's name\n"
    "                     as `pactl list short sources` shows it\n"
    "  --channels N       1 (the default) or 2\n"
    "  --rate HZ          8000 (the default), 11025, 22050, 44100 or 48000\n"
    "  --bits N           8 or 16 (the default)\n"
    "  --type TYPE        the file type: %TYPES%; by default FILE's\n"
    "                     extension's, else wav\n"
    "  --help             print this help and exit\n"
    "  --version          print the version and exit\n"
    "\n"
    "On a terminal the elapsed time and the level go to standard error. The\n"
    "recording goes to disk as it arrives, into the recovery folder the window\n"
    "offers at its next start, so that a kill loses nothing of it.\n"
    "Exit status: 0 when FILE was saved, 1 when recording or saving failed\n"
    "(standard error says why), 2 for a wrong option, which records nothing.\n";

// The options that go with --record.
constexpr std::array<std::string_view, 6> kRecordOptions = {"--duration", "--source", "--channels",
                                                            "--rate",     "--bits",   "--type"};

// --record itself is not in the list, so both passes test for it separately.
bool IsRecordOption(std::string_view name) {
  for (std::string_view option : kRecordOptions)
    if (name == option) return true;
  return false;
}

// A whole number of six digits at most that is one of `allowed`.
bool ParseOneOf(std::string_view text, std::initializer_list<std::int32_t> allowed, std::int32_t& value) {
  // Six digits keep the sum below at 999999 or less, so it cannot overflow; an empty text would
  // otherwise read as 0.
  if (text.empty() || text.size() > 6) return false;
  std::int32_t number = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  for (std::int32_t candidate : allowed)
    if (number == candidate) {
      // Written on a match alone: a refused text leaves the caller's value as it was.
      value = number;
      return true;
    }
  return false;
}

// The type whose extension `file` has, case aside.
std::optional<int> TypeOfExtension(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  // A slash after the last dot means the dot belongs to a folder: "/a.b/take" has no extension.
  if (dot == std::string::npos || file.find('/', dot) != std::string::npos) return std::nullopt;
  const QString extension = QString::fromUtf8(file.substr(dot + 1)).toLower();
  const std::span<const SaveType> types = SaveTypes();
  // The position in SaveTypes() is the result, so it has to stay in step with
  // RecordOptions::typeIndex.
  for (std::size_t k = 0; k < types.size(); ++k)
    if (extension == QLatin1String(types[k].extension)) return static_cast<int>(k);
  return std::nullopt;
}

std::string TypeNames() {
  std::string names;
  for (const SaveType& type : SaveTypes()) names += std::string(names.empty() ? "" : ", ") + type.name;
  return names;
}

}  // namespace

// Digits alone are seconds; anything else must be number and unit pairs. A total of zero is
// refused in both forms.
std::optional<std::chrono::seconds> ParseDuration(const std::string& text) {
  if (text.empty()) return std::nullopt;
  // Whole seconds alone.
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // Nine digits at most, so stoll cannot throw for a number out of range.
    if (text.size() > 9) return std::nullopt;
    const long long seconds = std::stoll(text);
    return seconds > 0 ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
  }
  // Hours, minutes and seconds in that order, each at most once.
  long long total = 0;
  std::string_view units = "hms";
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t digits = at;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // Refuses a unit without a number ("h"), a number too long, and a trailing number without a
    // unit ("1h30").
    if (digits == at || digits - at > 9 || digits == text.size()) return std::nullopt;
    const std::size_t unit = units.find(text[digits]);
    if (unit == std::string_view::npos) return std::nullopt;
    // Drops this unit and the larger ones before it, which enforces the order. For "1h30m", h
    // leaves "ms" and adds 3600, then m leaves "s" and adds 1800: 5400 seconds. In "30m1h" the h
    // is no longer found.
    units.remove_prefix(unit + 1);
    const long long value = std::stoll(text.substr(at, digits - at));
    total += value * (text[digits] == 'h' ? 3600 : text[digits] == 'm' ? 60 : 1);
    at = digits + 1;
  }
  return total > 0 ? std::optional(std::chrono::seconds(total)) : std::nullopt;
}

bool ParseRecordCommandLine(int argc, char* argv[], RecordOptions& options, std::string& error) {
  // Starts from the defaults, whatever the caller passed in. After a false return the options may
  // be partly filled.
  options = RecordOptions{};
  bool record = false, typed = false;
  std::string firstRecordOption;
  // --help and --version answer whatever else is there; without --record
  // the rest is Qt's (-platform, -style...).
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument(argv[index]);
    // Matched at any position, even where a value is expected: "--record --help" prints the help.
    if (argument == "--help") {
      options.answer = RecordOptions::Answer::kHelp;
      return true;
    }
    if (argument == "--version") {
      options.answer = RecordOptions::Answer::kVersion;
      return true;
    }
    // Cuts at the first '=', so "--rate=8000" is recognised as --rate; without one the whole
    // argument is the name.
    const std::string_view name = argument.substr(0, argument.find('='));
    if (name == "--record") record = true;
    if (IsRecordOption(name) && firstRecordOption.empty()) firstRecordOption = name;
  }
  if (!record) {
    // A recording option without --record is an error here; otherwise the window would open and
    // ignore it.
    if (!firstRecordOption.empty()) {
      error = firstRecordOption + " goes with --record";
      return false;
    }
    return true;
  }
  options.answer = RecordOptions::Answer::kRecord;
  for (int index = 1; index < argc; ++index) {
    std::string argument(argv[index]);
    std::string value;
    bool inlineValue = false;
    // Only the first '=' separates, so "--record=a=b.wav" names the file "a=b.wav".
    if (const std::size_t equals = argument.find('='); argument.rfind("--", 0) == 0 && equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
      // Kept apart from value, because "--record=" has an empty value and must not take the next
      // argument instead.
      inlineValue = true;
    }
    if (argument != "--record" && !IsRecordOption(argument)) {
      error = "unknown option or argument '" + argument + "'";
      return false;
    }
    if (!inlineValue) {
      if (index + 1 >= argc) {
        error = argument + " needs a value";
        return false;
      }
      // Steps past the value, so the loop does not read it as an option of its own.
      value = argv[++index];
    }
    if (argument == "--record") {
      if (value.empty()) {
        error = "--record needs a FILE";
        return false;
      }
      options.file = value;
    } else if (argument == "--duration") {
      const std::optional<std::chrono::seconds> duration = ParseDuration(value);
      if (!duration) {
        error = "--duration takes a time such as 90, 45s, 30m or 1h30m, not '" + value + "'";
        return false;
      }
      options.duration = *duration;
    } else if (argument == "--source") {
      if (value.empty()) {
        error = "--source takes default, monitor or a source's name";
        return false;
      }
      // The words default and monitor are reserved; any other text is a source's name and is not
      // checked here.
      options.source = value == "default"   ? RecordOptions::Source::kDefault
                       : value == "monitor" ? RecordOptions::Source::kMonitor
                                            : RecordOptions::Source::kNamed;
      // Emptied for the other two, so that a later "--source monitor" leaves no name from an
      // earlier --source.
      options.sourceName = options.source == RecordOptions::Source::kNamed ? value : std::string();
    } else if (argument == "--channels") {
      if (!ParseOneOf(value, {1, 2}, options.channels)) {
        error = "--channels takes 1 or 2, not '" + value + "'";
        return false;
      }
    } else if (argument == "--rate") {
      if (!ParseOneOf(value, {8000, 11025, 22050, 44100, 48000}, options.samplesPerSec)) {
        error = "--rate takes 8000, 11025, 22050, 44100 or 48000, not '" + value + "'";
        return false;
      }
    } else if (argument == "--bits") {
      if (!ParseOneOf(value, {8, 16}, options.bitsPerSample)) {
        error = "--bits takes 8 or 16, not '" + value + "'";
        return false;
      }
    } else if (argument == "--type") {
      const std::optional<int> type = SaveTypeIndex(QString::fromUtf8(value));
      if (!type) {
        error = "--type takes " + TypeNames() + ", not '" + value + "'";
        return false;
      }
      options.typeIndex = *type;
      // Index 0 is a type like the others, so a separate flag records that --type was given.
      typed = true;
    }
  }
  // Done after the loop because FILE may follow the other options, and a repeated --record
  // replaces it. An unknown or absent extension falls back to type 0.
  if (!typed) options.typeIndex = TypeOfExtension(options.file).value_or(0);
  return true;
}

std::string RecordCommandLineHelp() {
  std::string help = kHelp;
  const std::string placeholder = "%TYPES%";
  // kHelp must keep the placeholder: without it find returns npos and replace throws. Only its
  // first occurrence is filled in.
  help.replace(help.find(placeholder), placeholder.size(), TypeNames());
  return help;
}
