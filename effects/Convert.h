// Text conversions of the preset container and the effect XML, in one place:
// integers, reals, Booleans and dates as they are written into element texts
// and read back.  (UTF-8 <-> UTF-16 lives in platform/Utf.h, trimming and
// case folding in platform/Paths.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

// A date and time as a real number of days since 30.12.1899 0:00 (the
// fractional part is the time of day), as stored by the settings and presets.
using TDateTime = double;

// Decimal separator used when writing reals.  Reading accepts both "." and ",".
constexpr char kDecimalSeparator = '.';

// Integers: signed 64-bit decimal, "-" for negatives.
std::string IntToStr(int64_t v);
// Optional leading blanks, optional sign, decimal digits (or "$"/"0x" followed
// by hex digits); nothing may follow.  False when the text is not an integer
// or does not fit in 64 bits.
bool TryStrToInt64(std::string_view s, int64_t& out);
int64_t StrToInt64Def(std::string_view s, int64_t def);

// Reals: the shortest general form with up to 15 significant digits ("0.5",
// "12", "1E-7", "1.5E20"; "NAN", "INF", "-INF" for the specials).
std::string FloatToStr(double v);
// Every "." and "," is taken as the decimal separator; optional exponent.
bool TryStrToFloat(std::string_view s, double& out);
double StrToFloatDef(std::string_view s, double def);

// Booleans: written "-1" and "0"; read as a number (true when not zero) or
// the words True / False in any letter case.
std::string BoolToStr(bool v);
bool TryStrToBool(std::string_view s, bool& out);
bool StrToBoolDef(std::string_view s, bool def);

// Dates: "d.m.yyyy h:n:s" without leading zeros (5.3.2018 7:4:9).  Reading
// trims the text, needs more than 2 characters and takes the numbers in the
// order day, month, year, hour, minute, second (the time part may be left out).
std::string DateTimeToStr(TDateTime v);
bool TryStrToDateTime(std::string_view s, TDateTime& out);
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def);
// Calendar helpers; false for an invalid date or time.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, TDateTime& out);
void DecodeDateTime(TDateTime v, int& year, int& month, int& day, int& hour, int& minute, int& second);

// Replaces every occurrence of `from` (not empty) by `to`, left to right.
std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to);

}  // namespace vx
