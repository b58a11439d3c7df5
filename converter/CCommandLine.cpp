// SPDX-License-Identifier: GPL-3.0-or-later
#include "converter/CCommandLine.h"

#include "converter/TerminalText.h"

#include <cstring>
#include <string_view>

namespace {

// Turns argv into a CCommandLineOptions or a one-line error. ParseCommandLine first looks for
// --help and --version, then walks the arguments once: it finds each option in kOptions through
// FindLong or FindShort, settles where the value comes from, and has SetOption convert and store
// it. Checks that need the whole line, such as a missing -o, come after the walk. On failure the
// options may already hold what earlier arguments set.
constexpr const char* kHelp =
    "usage: converter [OPTIONS] SOURCE...\n"
    "Converts the media files of a folder tree to audio files: MP3 inside\n"
    "RIFF/WAVE unless -c chooses another type. Without arguments it opens\n"
    "its window.\n"
    "\n"
    "  -o, --output DIR      the folder the targets go to (required)\n"
    "  -c, --codec TYPE      the file type: riff-mp3 (default), mp3, opus, aac,\n"
    "                        flac or vorbis\n"
    "  -f, --format TEXT     the type's setting as --list-formats names it\n"
    "                        (default: the type's, for riff-mp3\n"
    "                        \"128 kBit/s, 44100 Hz, 立体声\")\n"
    "  -b, --bitrate KBIT    the setting of that bit rate, in kbit/s\n"
    "  -V, --vbr Q           the setting of that quality: MP3's V0-V9, Vorbis'\n"
    "                        q0-q10, FLAC's level 0-8\n"
    "  -e, --extension EXT   the targets' extension (default: the type's;\n"
    "                        for riff-mp3 .mp3)\n"
    "      --replaygain MODE off (default), track, or album: each file's gain\n"
    "                        and that of its folder's files together\n"
    "  -j, --jobs N          conversions at once, 1 to 256 (default: the number\n"
    "                        of cores)\n"
    "      --keep-tree       keep each SOURCE folder's subfolders below DIR\n"
    "      --existing MODE   a target that exists: overwrite (default), skip\n"
    "                        (kept when not older than its source) or rename\n"
    "      --list-formats    print every type's settings and exit; with -c,\n"
    "                        that type's, one a line\n"
    "      --shard K/N       convert only shard K of N (K from 0 to N-1): the\n"
    "                        files whose path below their SOURCE hashes to K\n"
    "                        (with --replaygain album, whole folders), for one\n"
    "                        batch split over N runs or machines\n"
    "      --window          open the window with the SOURCEs in its list\n"
    "                        (no other option goes with it)\n"
    "  -q, --quiet           print only the files that failed\n"
    "      --json            print one JSON object a line for each file instead\n"
    "                        (source, target, state, reason; names not in UTF-8\n"
    "                        also as source_base64, target_base64)\n"
    "      --help            print this help and exit\n"
    "      --version         print the version and exit\n"
    "\n"
    "Each SOURCE is a media file or a folder, scanned with its subfolders.\n"
    "Exit status: 0 when every file converted (or was kept), 1 when some\n"
    "failed, a folder could not be read or the report not written, 2 for a\n"
    "usage error, which converts nothing.\n";

struct COption {
  char shortName;  // 0: none
  const char* longName;
  bool takesValue;
};

// SetOption tells the options apart by these long names, so a new row needs a branch there;
// without one the option would be accepted and do nothing. "window" is handled by the parser
// itself, and "help" and "version" are answered before this table is looked at.
constexpr COption kOptions[] = {
    {'o', "output", true},   {'c', "codec", true},     {'f', "format", true},      {'b', "bitrate", true},
    {'V', "vbr", true},      {'e', "extension", true}, {0, "replaygain", true},    {'j', "jobs", true},
    {0, "keep-tree", false}, {0, "existing", true},    {0, "list-formats", false}, {'q', "quiet", false},
    {0, "window", false},    {0, "json", false},       {0, "shard", true},
};

// An argument may hold any byte: it is shown as a shell reads it back.
std::string Quoted(std::string_view text) {
  // The size goes along because a view need not end in a zero byte: the name "-j" may be the front
  // of "-j4".
  return QuotedTerminalText(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

// Makes a copy, so the options do not depend on argv's memory.
QByteArray Bytes(std::string_view text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The largest number six digits write.
constexpr int kLargestNumber = 999999;

// A whole number from `least` to `most`, digits only.
bool ParseWholeNumber(std::string_view text, int least, int most, int& number) {
  // Six digits at most keep the value within 999999, so the sum below cannot overflow an int.
  // Leading zeros count as digits: "0000001" is refused.
  if (text.empty() || text.size() > 6) return false;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value < least || value > most) return false;
  // Written only on success: a refused value leaves the option as it was.
  number = value;
  return true;
}

// Rests on the defaults that mean "not given", 0 for kilobits and -1 for quality. That is why -b
// accepts values from 1 and -V from 0: "-V 0" is a real choice and counts as given.
bool SettingGiven(const CCommandLineOptions& options) {
  return options.format || options.kilobits > 0 || options.quality >= 0;
}

// `name` is the option as the user typed it and serves the messages only; the table's long name
// picks the branch. For an option without a value, `value` is empty and is not read.
bool SetOption(const COption& option, std::string_view name, std::string_view value, CCommandLineOptions& options,
               std::string& error) {
  const std::string longName = option.longName;
  // Checked before the value is stored, so "-b 128 -b 192" is refused as well. For options outside
  // this group that take a value, such as -o, the last one given wins.
  if ((longName == "format" || longName == "bitrate" || longName == "vbr") && SettingGiven(options)) {
    error = "-f, -b and -V each choose the setting: give one of them";
    return false;
  }
  if (longName == "output") {
    options.output = Bytes(value);
  } else if (longName == "codec") {
    options.type = Bytes(value);
  } else if (longName == "format") {
    options.format = Bytes(value);
  } else if (longName == "bitrate") {
    if (!ParseWholeNumber(value, 1, kLargestNumber, options.kilobits)) {
      error = std::string(name) + " takes a bit rate in kbit/s, a whole number of at least 1, not " + Quoted(value);
      return false;
    }
  } else if (longName == "vbr") {
    if (!ParseWholeNumber(value, 0, kLargestNumber, options.quality)) {
      error = std::string(name) + " takes a quality, a whole number of at least 0, not " + Quoted(value);
      return false;
    }
  } else if (longName == "replaygain") {
    if (!ParseReplayGain(Bytes(value), options.replayGain)) {
      error = std::string(name) + " takes off, track or album, not " + Quoted(value);
      return false;
    }
  } else if (longName == "extension") {
    // A '/' would make part of the target's file name a folder.
    if (value.find('/') != std::string_view::npos) {
      error = "the extension " + Quoted(value) + " holds a '/'";
      return false;
    }
    options.extension = Bytes(value);
    // "mp3" becomes ".mp3" and ".mp3" stays. An empty value stays empty but counts as given, which
    // differs from leaving -e out, where the type's extension applies.
    if (!options.extension->isEmpty() && !options.extension->startsWith('.')) options.extension->prepend('.');
  } else if (longName == "jobs") {
    // 0 is refused here because in the options it stands for "not given".
    if (!ParseWholeNumber(value, 1, CConversionBatch::kMostWorkers, options.jobs)) {
      error = std::string(name) + " takes a whole number from 1 to " + std::to_string(CConversionBatch::kMostWorkers) +
              ", not " + Quoted(value);
      return false;
    }
  } else if (longName == "existing") {
    if (!ParseExistingTargets(Bytes(value), options.existing)) {
      error = std::string(name) + " takes overwrite, skip or rename, not " + Quoted(value);
      return false;
    }
  } else if (longName == "keep-tree") {
    options.keepTree = true;
  } else if (longName == "list-formats") {
    // Parsing goes on after this, so a -c that follows is still read and a later mistake is still
    // reported.
    options.answer = CCommandLineOptions::Answer::kListFormats;
  } else if (longName == "quiet") {
    options.quiet = true;
  } else if (longName == "shard") {
    if (!ParseBatchShard(value, options.shard)) {
      error = std::string(name) + " takes K/N, whole numbers with 0 <= K < N, not " + Quoted(value);
      return false;
    }
  } else if (longName == "json") {
    options.json = true;
  }
  return true;
}

// Matches whole names only: "--out" does not find "output".
const COption* FindLong(std::string_view name) {
  for (const COption& option : kOptions)
    if (name == option.longName) return &option;
  return nullptr;
}

const COption* FindShort(char name) {
  for (const COption& option : kOptions)
    if (option.shortName != 0 && option.shortName == name) return &option;
  return nullptr;
}

}  // namespace

const char* CommandLineHelp() { return kHelp; }

bool ParseCommandLine(int argc, char* argv[], CCommandLineOptions& options, std::string& error) {
  // A pass of its own, so that help wins over errors before it: "--bogus --help" prints the help.
  for (int index = 1; index < argc && std::strcmp(argv[index], "--") != 0; ++index) {
    if (std::strcmp(argv[index], "--help") == 0 || std::strcmp(argv[index], "--version") == 0) {
      options.answer =
          argv[index][2] == 'h' ? CCommandLineOptions::Answer::kHelp : CCommandLineOptions::Answer::kVersion;
      return true;
    }
  }
  bool optionsEnded = false;
  bool window = false;
  std::string_view otherThanWindow;  // the first option that --window cannot go with
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // An empty argument and a lone "-" are too short to be options and count as sources.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.sources.emplace_back(argument.data(), static_cast<qsizetype>(argument.size()));
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    const COption* option = nullptr;
    std::string_view name;
    std::optional<std::string_view> value;
    if (argument[1] == '-') {
      // Splits at the first '=': "--output=a=b" gives the value "a=b". "--output=" gives an empty
      // value, which is still a value, so the next argument is not taken for it.
      const std::size_t equals = argument.find('=');
      name = argument.substr(0, equals);
      option = FindLong(name.substr(2));
      if (equals != std::string_view::npos) value = argument.substr(equals + 1);
    } else {
      name = argument.substr(0, 2);
      option = FindShort(argument[1]);
      // All that follows the letter is the value: "-j4" gives "4". Short options therefore cannot
      // be joined: "-qj4" fails, as -q takes no value.
      if (argument.size() > 2) value = argument.substr(2);
    }
    if (!option) {
      error = "unknown option " + Quoted(name);
      return false;
    }
    if (!option->takesValue && value) {
      error = "option " + Quoted(name) + " takes no value";
      return false;
    }
    if (option->takesValue && !value) {
      if (index + 1 >= argc) {
        error = "option " + Quoted(name) + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: "-o -x" names the folder "-x".
      value = argv[++index];
    }
    if (std::string_view(option->longName) == "window") {
      window = true;
      continue;
    }
    if (!SetOption(*option, name, value.value_or(std::string_view()), options, error)) return false;
    // Noted whether or not --window has been seen yet, so "-q --window" and "--window -q" are both
    // refused.
    if (otherThanWindow.empty()) otherThanWindow = name;
  }
  // Comes before the checks below because the window needs neither an output folder nor a SOURCE.
  if (window) {
    if (!otherThanWindow.empty()) {
      error = "--window takes only SOURCEs, not " + Quoted(otherThanWindow);
      return false;
    }
    options.answer = CCommandLineOptions::Answer::kWindow;
    return true;
  }
  if (options.answer == CCommandLineOptions::Answer::kListFormats) return true;
  // Catches a missing -o and an empty value alike.
  if (options.output.isEmpty()) {
    error = "no output folder: give one with -o DIR";
    return false;
  }
  if (options.sources.empty()) {
    error = "no SOURCE to convert";
    return false;
  }
  return true;
}
