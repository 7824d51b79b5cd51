// Fuzzes the command line: the input, split at NUL bytes, is an argument vector in the bytes the
// system would hand over. Every parse must give options that keep the record's invariants, or a
// stop that prints exactly the usage text, the help that begins with it, the version line, or
// exactly one "Invalid argument: " line. Each argument's value (the text after "=" of an option)
// is also read as an integer and as a real value and compared with the C library's readers,
// value and length used, in the cases where those follow the same rules.
#include <locale.h>
#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/arguments.h"
#include "app/zelvo_main.h"
#include "cli/numbers.h"
#include "core/console.h"
#include "core/utf8.h"

namespace {

#define CHECK(condition)                                                                 \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

int g_console = -1;

std::string Captured() {
  zelvo::ConsoleFlush();
  std::string text;
  char buffer[4096];
  lseek(g_console, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(g_console, buffer, sizeof(buffer))) > 0) text.append(buffer, n);
  ftruncate(g_console, 0);
  lseek(g_console, 0, SEEK_SET);
  return text;
}

std::string Usage() {
  zelvo::ParseResult help;
  help.stop = zelvo::ParseResult::Stop::kUsage;
  zelvo::ShowStop(help);
  return Captured();
}

// The float nearest to `value`, ties to the even one, worked out on the bit patterns rather
// than by the hardware's conversion: the readers' own rounding is what is being checked. Beyond
// the float range the result is infinity; below half the smallest subnormal, zero.
float NearestFloat(double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const uint32_t sign = static_cast<uint32_t>(bits >> 63) << 31;
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (biased == 0x7FF) return std::bit_cast<float>(sign | 0x7F800000u | (fraction ? 1u << 22 : 0));
  if (biased == 0 && fraction == 0) return std::bit_cast<float>(sign);
  // value = significand x 2^exponent, then cut to 24 bits, or fewer below 2^-126.
  const uint64_t significand = biased ? fraction | uint64_t{1} << 52 : fraction;
  int exponent = biased ? biased - 1075 : -1074;
  int shift = std::bit_width(significand) - 24;
  exponent += shift;
  if (exponent < -149) {
    shift += -149 - exponent;
    exponent = -149;
  }
  if (shift >= 64) return std::bit_cast<float>(sign);
  uint64_t kept = significand >> shift;
  const uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
  const uint64_t half = uint64_t{1} << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
  if (kept == uint64_t{1} << 24) {
    kept >>= 1;
    ++exponent;
  }
  if (kept < uint64_t{1} << 23) return std::bit_cast<float>(sign | static_cast<uint32_t>(kept));
  const int field = exponent + 150;  // kept x 2^exponent = 1.f x 2^(field - 127)
  if (field >= 0xFF) return std::bit_cast<float>(sign | 0x7F800000u);
  return std::bit_cast<float>(sign | static_cast<uint32_t>(field) << 23 |
                              static_cast<uint32_t>(kept - (uint64_t{1} << 23)));
}

// The C library's readers agree with ours on plain ASCII decimal text: no letters that start
// its other forms (inf, nan, hexadecimal) and no "d" exponent. An option is compared on its
// value, the text after its first "="; any other argument whole.
void CompareReaders(const std::string& argument, const std::wstring& text) {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  const size_t equals = argument.find('=');
  const bool option = !argument.empty() && (argument[0] == '/' || argument[0] == '-');
  const std::string bytes =
      option && equals != std::string::npos ? argument.substr(equals + 1) : argument;
  const size_t wideEquals = text.find(L'=');
  const std::wstring value =
      option && wideEquals != std::wstring::npos ? text.substr(wideEquals + 1) : text;
  for (unsigned char c : bytes) {
    if (c >= 0x80 || std::strchr("iInNxXpPdD", c) != nullptr) return;
  }
  // Each character is one byte here, so the lengths the readers used compare with the C ends.
  char* end = nullptr;
  const long long wide = strtoll_l(bytes.c_str(), &end, 10, c_locale);
  const int32_t expected = wide > INT32_MAX ? INT32_MAX : wide < INT32_MIN ? INT32_MIN : wide;
  size_t used = 0;
  CHECK(zelvo::ReadInteger(value, &used) == expected);
  CHECK(used == static_cast<size_t>(end - bytes.c_str()));
  const float real = NearestFloat(strtod_l(bytes.c_str(), &end, c_locale));
  const float ours = zelvo::ReadReal(value, &used);
  CHECK(std::memcmp(&real, &ours, sizeof(float)) == 0);
  CHECK(used == static_cast<size_t>(end - bytes.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_console < 0) {
    g_console = memfd_create("console", 0);
    zelvo::ConsoleUseDescriptor(g_console);
  }
  static const std::string usage = Usage();

  std::vector<std::string> bytes{"zelvo"};
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      bytes.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  bytes.push_back(current);

  std::vector<std::wstring> words;
  for (const std::string& b : bytes) words.push_back(zelvo::DecodeUtf8(b));
  std::vector<const wchar_t*> argv;
  for (const std::wstring& w : words) argv.push_back(w.c_str());

  const zelvo::ParseResult parsed =
      zelvo::ParseArguments(static_cast<int>(argv.size()), argv.data());
  if (parsed.stop == zelvo::ParseResult::Stop::kNone) {
    const zelvo::RunOptions& o = parsed.options;
    CHECK(o.widthInSections >= 1 && o.heightInSections >= 1 && o.imageCount >= 1);
    CHECK(o.sectionSize >= 1 && (o.sectionSize & (o.sectionSize - 1)) == 0);
    CHECK(o.colourMapEnabled || o.heightmapEnabled);
    CHECK(!std::isnan(o.roughness) && !std::isnan(o.waterLevel));
    // Every value the table bounds is within its row's range.
    CHECK(o.compressionLevel >= 0 && o.compressionLevel <= 9);
    CHECK(o.parallelSaves >= 0 && o.parallelSaves <= zelvo::kMaxThreads);
    CHECK(o.riverArea >= 1 && o.riverArea <= 999'999'999);
    CHECK(o.erosionStrength == 0 || (o.erosionStrength >= 0.05f && o.erosionStrength <= 2));
    CHECK(o.zFactor == 0 || (o.zFactor > 0 && o.zFactor <= 1e6f));
    CHECK(o.azimuth >= 0 && o.azimuth <= 360);
    CHECK(o.levelsFull || (std::isfinite(o.levelsLow) && o.levelsLow < o.levelsHigh));
  } else {
    const int status = zelvo::ShowStop(parsed);
    const std::string printed = Captured();
    if (parsed.stop == zelvo::ParseResult::Stop::kUsage) {
      CHECK(status == 0 && printed == usage);
    } else if (parsed.stop == zelvo::ParseResult::Stop::kHelp) {
      CHECK(status == 0 && printed.compare(0, usage.size(), usage) == 0);
    } else if (parsed.stop == zelvo::ParseResult::Stop::kVersion) {
      CHECK(status == 0 && printed == "zelvo " ZELVO_VERSION "\n");
    } else {
      CHECK(status == 2);
      const std::string line = "Invalid argument: " + zelvo::EncodeUtf8(parsed.rejected) + "\n";
      CHECK(printed == line);
      // Every rejection says why.
      CHECK(!parsed.reason.empty());
      // The rejected argument is one of the arguments, byte for byte as given.
      bool found = false;
      for (size_t i = 1; i < bytes.size(); ++i)
        found = found || bytes[i] == zelvo::EncodeUtf8(parsed.rejected);
      CHECK(found);
    }
  }

  for (size_t i = 1; i < bytes.size(); ++i) {
    const std::wstring& text = words[i];
    CompareReaders(bytes[i], text);
  }
  return 0;
}
