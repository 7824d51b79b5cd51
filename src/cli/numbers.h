// The readers of option values. They take the longest valid beginning of the text and
// ignore the rest, never fail, and give the same result in every locale. Each can say how much
// of the text it used, so that a caller can tell a value read whole from one cut short.
#ifndef ZELVO_CLI_NUMBERS_H_
#define ZELVO_CLI_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvo {

// Leading white space, an optional sign, decimal digits up to the first non-digit. No digits
// give 0; a value beyond the signed 32-bit range gives INT32_MAX or INT32_MIN by its sign.
// *used, when given, is the number of characters read up to the last digit, 0 without digits;
// *beyond, when given, whether the number was beyond the 32-bit range.
int32_t ReadInteger(std::wstring_view text, size_t* used = nullptr, bool* beyond = nullptr);

// Leading white space, then the longest decimal number: an optional sign, digits with an
// optional "." and fraction digits (".5" and "5." count), an optional exponent introduced by
// e, E, d or D. The decimal point is always ".". No number gives 0; "inf", "nan" and hexadecimal
// forms are not numbers. The number is rounded correctly to a double; a magnitude beyond its
// range is infinity. *used, when given, is the number of characters read up to the end of the
// number (an exponent without digits is not part of it), 0 when there is no number.
double ReadDouble(std::wstring_view text, size_t* used = nullptr);

// ReadDouble, then the double rounded to the nearest float (beyond the float range, infinity):
// the same text read, the same *used.
float ReadReal(std::wstring_view text, size_t* used = nullptr);

}  // namespace zelvo

#endif  // ZELVO_CLI_NUMBERS_H_
