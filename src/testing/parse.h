// The command line read as the program reads it, for the tests of the options: a list of wide
// arguments in, the parse out, and the arguments shown in a failure's message.
#ifndef ZELVO_TESTING_PARSE_H_
#define ZELVO_TESTING_PARSE_H_

#include <string>
#include <vector>

#include "app/arguments.h"

namespace zelvo::testing {

// ParseArguments of "zelvo" followed by `arguments`.
inline ParseResult Parse(const std::vector<std::wstring>& arguments) {
  std::vector<const wchar_t*> argv{L"zelvo"};
  for (const std::wstring& argument : arguments) argv.push_back(argument.c_str());
  return ParseArguments(static_cast<int>(argv.size()), argv.data());
}

// The arguments, each followed by a space (ASCII ones as they are).
inline std::string Show(const std::vector<std::wstring>& arguments) {
  std::string text;
  for (const std::wstring& a : arguments) text += std::string(a.begin(), a.end()) + " ";
  return text;
}

}  // namespace zelvo::testing

#endif  // ZELVO_TESTING_PARSE_H_
