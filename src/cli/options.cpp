#include "cli/options.h"

#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

#include "cli/numbers.h"

namespace zelvo {

namespace {

// Options that set a pair of switches together: of "hwrap" and "vwrap" only the later counts.
struct Switch {
  std::wstring_view keyword;
  bool RunOptions::*first;
  bool firstValue;
  bool RunOptions::*second;
  bool secondValue;
};

constexpr Switch kSwitches[] = {
    {L"wrap", &RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, true},
    {L"nowrap", &RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, false},
    {L"hwrap", &RunOptions::horizontalWrap, true, &RunOptions::verticalWrap, false},
    {L"vwrap", &RunOptions::horizontalWrap, false, &RunOptions::verticalWrap, true},
    {L"sea", &RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, true},
    {L"nosea", &RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, false},
    {L"hsea", &RunOptions::seaLeftRight, true, &RunOptions::seaTopBottom, false},
    {L"vsea", &RunOptions::seaLeftRight, false, &RunOptions::seaTopBottom, true},
    {L"colour", &RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false},
    {L"color", &RunOptions::colourMapEnabled, true, &RunOptions::heightmapEnabled, false},
    {L"heightmap", &RunOptions::colourMapEnabled, false, &RunOptions::heightmapEnabled, true},
    // Options that set one switch name it twice. "bits=" takes exactly 8 or 16.
    {L"bits=8", &RunOptions::sixteenBitHeightmap, false, &RunOptions::sixteenBitHeightmap, false},
    {L"bits=16", &RunOptions::sixteenBitHeightmap, true, &RunOptions::sixteenBitHeightmap, true},
    {L"raw", &RunOptions::rawEnabled, true, &RunOptions::rawEnabled, true},
    {L"float", &RunOptions::floatEnabled, true, &RunOptions::floatEnabled, true},
    {L"exr", &RunOptions::exrEnabled, true, &RunOptions::exrEnabled, true},
    {L"mesh", &RunOptions::meshEnabled, true, &RunOptions::meshEnabled, true},
};

enum class Accept { kAny, kPositive, kPowerOfTwo };

// Options of the form keyword=value; the keyword includes its "=".
struct Setting {
  std::wstring_view keyword;
  int32_t RunOptions::*integer;  // null for a real value
  float RunOptions::*real;       // null for an integer value
  Accept accept;
};

constexpr Setting kSettings[] = {
    {L"seed=", &RunOptions::seed, nullptr, Accept::kAny},
    {L"roughness=", nullptr, &RunOptions::roughness, Accept::kAny},
    {L"waterlevel=", nullptr, &RunOptions::waterLevel, Accept::kAny},
    {L"width=", &RunOptions::widthInSections, nullptr, Accept::kPositive},
    {L"height=", &RunOptions::heightInSections, nullptr, Accept::kPositive},
    {L"sectionsize=", &RunOptions::sectionSize, nullptr, Accept::kPowerOfTwo},
    {L"multiple=", &RunOptions::imageCount, nullptr, Accept::kPositive},
};

// Options of the form keyword=N whose value must be a whole number from `low` to `high`, written
// as plain decimal digits and nothing else: these choose a setting of the output, so a value
// that is not exactly one of them is an error rather than a best guess.
struct Choice {
  std::wstring_view keyword;
  int32_t RunOptions::*field;
  int32_t low;
  int32_t high;
};

constexpr Choice kChoices[] = {
    {L"compression=", &RunOptions::compressionLevel, 0, 9},
    {L"threads=", &RunOptions::parallelSaves, 1, 64},
};

// Reads `text` as a whole number within [low, high]; false for anything else.
bool ReadChoice(std::wstring_view text, int32_t low, int32_t high, int32_t* value) {
  if (text.empty() || text.size() > 9) return false;
  int32_t number = 0;
  for (wchar_t c : text) {
    if (c < L'0' || c > L'9') return false;
    number = number * 10 + (c - L'0');
  }
  if (number < low || number > high) return false;
  *value = number;
  return true;
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Whether `text` begins with `keyword` (lower case), ignoring the case of ASCII letters only.
bool StartsWithFolded(std::wstring_view text, std::wstring_view keyword) {
  if (text.size() < keyword.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (FoldAscii(text[i]) != keyword[i]) return false;
  }
  return true;
}

// Options of the form keyword=value whose value has a form of its own, read by a function that
// sets the options or returns false with what the option takes in *reason.
struct Reader {
  std::wstring_view keyword;
  bool (*read)(std::wstring_view value, RunOptions& options, std::string* reason);
};

// Whether `text` is wholly a finite decimal number, read into *value.
bool ReadWholeNumber(std::wstring_view text, double* value) {
  size_t used = 0;
  *value = ReadDouble(text, &used);
  return used != 0 && used == text.size() && std::isfinite(*value);
}

// "full", or "A:B" with A below B.
bool ReadLevels(std::wstring_view value, RunOptions& options, std::string* reason) {
  if (value.size() == 4 && StartsWithFolded(value, L"full")) {
    options.levelsFull = true;
    return true;
  }
  const size_t colon = value.find(L':');
  double low = 0;
  double high = 0;
  if (colon == std::wstring_view::npos || !ReadWholeNumber(value.substr(0, colon), &low) ||
      !ReadWholeNumber(value.substr(colon + 1), &high)) {
    *reason =
        "/levels takes full, or A:B with two numbers (the heights of the lowest and the "
        "highest level), for example /levels=-1:1.5";
    return false;
  }
  if (!(low < high)) {
    *reason = "/levels=A:B needs A below B";
    return false;
  }
  options.levelsFull = false;
  options.levelsLow = low;
  options.levelsHigh = high;
  return true;
}

constexpr Reader kReaders[] = {
    {L"levels=", ReadLevels},
};

bool IsOption(std::wstring_view argument) {
  return !argument.empty() && (argument.front() == L'/' || argument.front() == L'-');
}

bool Accepts(Accept accept, int32_t value) {
  switch (accept) {
    case Accept::kAny:
      return true;
    case Accept::kPositive:
      return value >= 1;
    case Accept::kPowerOfTwo:
      return value >= 1 && (value & (value - 1)) == 0;
  }
  return false;
}

// Applies one option, given with its "/" or "-"; returns false when no row takes it or its value
// is refused, with what the option takes in *reason where its row says. A number value that is
// not read whole adds a warning.
bool ApplyOption(std::wstring_view argument, RunOptions& options,
                 std::vector<ParseWarning>& warnings, std::string* reason) {
  const std::wstring_view keyword = argument.substr(1);
  for (const Switch& s : kSwitches) {
    if (keyword.size() == s.keyword.size() && StartsWithFolded(keyword, s.keyword)) {
      options.*s.first = s.firstValue;
      options.*s.second = s.secondValue;
      return true;
    }
  }
  for (const Setting& s : kSettings) {
    if (!StartsWithFolded(keyword, s.keyword)) continue;
    const std::wstring_view value = keyword.substr(s.keyword.size());
    size_t used = 0;
    double read = 0;
    if (s.real != nullptr) {
      read = options.*s.real = ReadReal(value, &used);
    } else {
      const int32_t number = ReadInteger(value, &used);
      if (!Accepts(s.accept, number)) return false;
      read = options.*s.integer = number;
    }
    if (used == 0 || used < value.size()) {
      warnings.push_back({ParseWarning::Kind::kNumberCut, std::wstring(argument),
                          std::wstring(argument.substr(0, 1 + s.keyword.size())), read,
                          s.real != nullptr, L""});
    }
    return true;
  }
  for (const Choice& c : kChoices) {
    if (!StartsWithFolded(keyword, c.keyword)) continue;
    return ReadChoice(keyword.substr(c.keyword.size()), c.low, c.high, &(options.*c.field));
  }
  for (const Reader& r : kReaders) {
    if (!StartsWithFolded(keyword, r.keyword)) continue;
    return r.read(keyword.substr(r.keyword.size()), options, reason);
  }
  return false;
}

// Which stop an argument asks for, if any: "?", "help", "h" or "version" after "/", "-" or
// (but for "?") "--".
ParseResult::Stop RequestOf(std::wstring_view argument) {
  if (!IsOption(argument)) return ParseResult::Stop::kNone;
  std::wstring_view keyword = argument.substr(1);
  if (keyword == L"?") return ParseResult::Stop::kUsage;
  if (argument.front() == L'-' && !keyword.empty() && keyword.front() == L'-') {
    keyword.remove_prefix(1);
  }
  const auto is = [&](std::wstring_view word) {
    return keyword.size() == word.size() && StartsWithFolded(keyword, word);
  };
  if (is(L"help") || is(L"h")) return ParseResult::Stop::kHelp;
  if (is(L"version")) return ParseResult::Stop::kVersion;
  return ParseResult::Stop::kNone;
}

// The warning for an argument that is not an option, with the option it probably stands for:
// the help or the version for their words, or the argument itself after a "/" when that is an
// option read whole (a dash from a word processor counts as "-").
ParseWarning IgnoredArgument(std::wstring_view argument) {
  ParseWarning warning{ParseWarning::Kind::kIgnored, std::wstring(argument), L"", 0, false, L""};
  std::wstring option = L"/" + std::wstring(argument);
  if (!argument.empty() && (argument.front() == L'\u2013' || argument.front() == L'\u2014' ||
                            argument.front() == L'\u2212')) {
    option = L"-" + std::wstring(argument.substr(1));
  }
  RunOptions scratch;
  std::vector<ParseWarning> unused;
  std::string reason;
  if (const ParseResult::Stop request = RequestOf(option);
      request == ParseResult::Stop::kHelp || request == ParseResult::Stop::kUsage) {
    warning.meant = L"--help";
  } else if (request == ParseResult::Stop::kVersion) {
    warning.meant = L"--version";
  } else if (ApplyOption(option, scratch, unused, &reason) && unused.empty()) {
    warning.meant = option;
  }
  return warning;
}

}  // namespace

ParseResult ParseArguments(int argc, const wchar_t* const* argv) {
  ParseResult result;
  for (const ParseResult::Stop request :
       {ParseResult::Stop::kUsage, ParseResult::Stop::kHelp, ParseResult::Stop::kVersion}) {
    for (int i = 1; i < argc; ++i) {
      if (RequestOf(argv[i]) == request) {
        result.stop = request;
        return result;
      }
    }
  }

  // The clock's seconds, cut to their low 32 bits and taken as a signed value.
  result.options.seed = static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));

  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    if (!IsOption(argument)) {
      result.warnings.push_back(IgnoredArgument(argument));
      continue;
    }
    if (!ApplyOption(argument, result.options, result.warnings, &result.reason)) {
      result.stop = ParseResult::Stop::kRejected;
      result.rejected = argument;
      return result;
    }
  }
  return result;
}

}  // namespace zelvo
