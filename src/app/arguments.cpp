#include "app/arguments.h"

#include <ctime>
#include <string_view>

#include "app/options.h"
#include "app/tiles.h"
#include "cli/option_table.h"
#include "core/utf8.h"

namespace zelvo {

namespace {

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
  if (const ParseResult::Stop request = RequestOf(option);
      request == ParseResult::Stop::kHelp || request == ParseResult::Stop::kUsage) {
    warning.meant = L"--help";
  } else if (request == ParseResult::Stop::kVersion) {
    warning.meant = L"--version";
  } else if (const OptionOutcome::Kind kind = ApplyOption(ProgramOptions(), option, scratch).kind;
             kind == OptionOutcome::Kind::kSet || kind == OptionOutcome::Kind::kBeyond) {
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
  // /strict counts wherever it stands, so that it holds for the arguments before it too.
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    if (IsOption(argument) && argument.size() == 7 &&
        StartsWithFolded(argument.substr(1), L"strict")) {
      result.options.strict = true;
    }
  }

  const auto reject = [&](std::wstring_view argument, std::string reason) {
    result.stop = ParseResult::Stop::kRejected;
    result.rejected = argument;
    result.reason = std::move(reason);
    return result;
  };
  std::wstring_view tileSizeArgument, tileArgument, vrtArgument;
  for (int i = 1; i < argc; ++i) {
    const std::wstring_view argument = argv[i];
    if (!IsOption(argument)) {
      ParseWarning warning = IgnoredArgument(argument);
      if (result.options.strict) {
        return reject(argument, NotAnOption(argument) +
                                    (warning.meant.empty()
                                         ? ": options begin with / or -"
                                         : "; did you mean " + EncodeUtf8(warning.meant) + "?"));
      }
      result.warnings.push_back(std::move(warning));
      continue;
    }
    OptionOutcome outcome = ApplyOption(ProgramOptions(), argument, result.options);
    if (outcome.kind == OptionOutcome::Kind::kRefused) {
      return reject(argument, std::move(outcome.reason));
    }
    if (outcome.kind == OptionOutcome::Kind::kCut || outcome.kind == OptionOutcome::Kind::kBeyond) {
      if (result.options.strict) return reject(argument, std::move(outcome.reason));
      const bool real = outcome.rule->kind == OptionKind::kReal;
      result.warnings.push_back(
          {outcome.kind == OptionOutcome::Kind::kCut ? ParseWarning::Kind::kNumberCut
                                                     : ParseWarning::Kind::kNumberBeyond,
           std::wstring(argument), std::wstring(argument.substr(0, argument.find(L'=') + 1)),
           real ? static_cast<double>(outcome.value.real) : outcome.value.integer, real, L""});
    }
    if (outcome.rule->keyword == L"seed") result.seedFromClock = false;
    if (outcome.rule->keyword == L"out") result.outArgument = argument;
    if (outcome.rule->keyword == L"tilesize") tileSizeArgument = argument;
    if (outcome.rule->keyword == L"tile") tileArgument = argument;
    if (outcome.rule->keyword == L"vrt") vrtArgument = argument;
  }
  // Whether the world's tiles can be made is known once every option is read: the refusal
  // names the tile option it refuses.
  std::wstring_view keyword;
  if (std::string refusal = TileRefusal(result.options, &keyword); !refusal.empty()) {
    return reject(keyword == L"tilesize" ? tileSizeArgument
                  : keyword == L"tile"   ? tileArgument
                                         : vrtArgument,
                  std::move(refusal));
  }
  return result;
}

}  // namespace zelvo
