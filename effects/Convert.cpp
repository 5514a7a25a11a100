/*
 * Converts integers, reals, Booleans and dates to text and back, keeping no state between calls.
 * Each TryStrTo function parses the whole text, writes its output only on success and returns
 * false for anything left over; the matching Def function turns that false into the caller's
 * default. Boolean reading goes through the real parser first. Dates pass through a day number
 * counted from 1.1.0001, which TryEncodeDateTime builds and DecodeDateTime takes apart, so those
 * two must share the same epoch and the same sign rule for the time of day.
 */
#include "effects/Convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/Paths.h"

namespace vx {

namespace {

// The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
// negative and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr double kMSecsPerDay = 86400000.0;

// Days from 1.1.0001 to the date (proleptic Gregorian), the first day being 1.
int64_t DateToDays(int y, int m, int d) {
  // Days before each month in a common year; the leap day is added separately, and only after
  // February.
  static const int kCum[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  int64_t yy = y - 1;
  // For 30.12.1899, yy is 1898: 692770 + 474 - 18 + 4 + 334 + 30 = 693594, which is kDelta, so
  // that date encodes as 0.
  int64_t days = yy * 365 + yy / 4 - yy / 100 + yy / 400 + kCum[m - 1] + d;
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (leap && m > 2) ++days;
  return days;
}

constexpr int64_t kDelta = 693594;  // days from 1.1.0001 to 30.12.1899

int DaysInMonth(int y, int m) {
  static const int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month indexes the table directly, so callers must have it within 1..12 beforehand.
  return (m == 2 && leap) ? 29 : kLen[m - 1];
}

}  // namespace

std::string IntToStr(int64_t v) { return std::to_string(v); }

bool TryStrToInt64(std::string_view s, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A lone sign or a prefix without digits ends here as a failure.
  if (i >= s.size()) return false;
  uint64_t acc = 0;
  // A negative magnitude may be one larger, 2^63. Hex digits obey the same limit, so
  // $FFFFFFFFFFFFFFFF is refused rather than read as -1.
  const uint64_t limit = neg ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  for (; i < s.size(); ++i) {
    int d = hex ? HexDigit(s[i]) : ((s[i] >= '0' && s[i] <= '9') ? s[i] - '0' : -1);
    if (d < 0) return false;
    const uint64_t base = hex ? 16 : 10;
    // Tests for overflow before multiplying. With acc 922337203685477580 and no minus, a next
    // digit 7 passes and gives the largest value, while 8 lowers the quotient by one and fails.
    if (acc > (limit - uint64_t(d)) / base) return false;
    acc = acc * base + uint64_t(d);
  }
  // Negating in unsigned arithmetic lets 2^63 become the smallest int64_t, which a signed negation
  // could not produce without overflow.
  out = neg ? static_cast<int64_t>(0 - acc) : static_cast<int64_t>(acc);
  return true;
}

int64_t StrToInt64Def(std::string_view s, int64_t def) {
  int64_t v;
  return TryStrToInt64(s, v) ? v : def;
}

std::string FloatToStr(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  // Negative zero compares equal too, so it loses its sign.
  if (v == 0) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);  // d.dddddddddddddde±x: 15 significant digits
  std::string_view t(buf);
  bool neg = false;
  if (t.front() == '-') {
    neg = true;
    t.remove_prefix(1);
  }
  // Only digits are collected from the mantissa, so the decimal point that snprintf takes from the
  // C locale does not matter.
  size_t epos = t.find('e');
  std::string digits;
  for (char c : t.substr(0, epos))
    if (c >= '0' && c <= '9') digits += c;
  int e10 = std::atoi(std::string(t.substr(epos + 1)).c_str());
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // For 12.5 the digits are "125" and e10 is 1, so exponent 2 puts the separator after two digits.
  const int exponent = e10 + 1;  // digits before the decimal point
  std::string out = neg ? "-" : "";
  // Plain notation covers exponents -3 to 15: 0.00012 has exponent -3 and stays plain, 0.00001
  // becomes 1E-5, and 1E15 has exponent 16 and stays scientific.
  if (exponent > 15 || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += kDecimalSeparator;
      out.append(digits, 1, std::string::npos);
    }
    out += 'E';
    out += std::to_string(e10);
  } else if (exponent <= 0) {
    out += '0';
    out += kDecimalSeparator;
    out.append(size_t(-exponent), '0');
    out += digits;
  } else {
    // Fewer digits than places means a whole number with its trailing zeros stripped: 1200 has
    // digits "12" and exponent 4, so two zeros return.
    if (digits.size() <= size_t(exponent)) {
      out += digits;
      out.append(size_t(exponent) - digits.size(), '0');
    } else {
      out.append(digits, 0, size_t(exponent));
      out += kDecimalSeparator;
      out.append(digits, size_t(exponent), std::string::npos);
    }
  }
  return out;
}

bool TryStrToFloat(std::string_view s, double& out) {
  s = TrimBlanks(s);
  if (s.empty()) return false;
  std::string t(s);
  for (char& c : t)
    if (c == ',') c = '.';
  size_t i = 0;
  bool neg = false;
  // from_chars accepts no leading plus, so the sign is taken here; the check that follows then
  // refuses a second one, and also the "inf" and "nan" that from_chars would accept.
  if (t[i] == '+' || t[i] == '-') {
    neg = t[i] == '-';
    ++i;
  }
  // Only plain decimal forms: digits, one separator, an optional exponent.
  if (i >= t.size() || !((t[i] >= '0' && t[i] <= '9') || t[i] == '.')) return false;
  for (size_t k = i; k < t.size(); ++k) {
    char c = t[k];
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  }
  double v = 0;
  auto res = std::from_chars(t.data() + i, t.data() + t.size(), v, std::chars_format::general);
  // Requiring the end of the text refuses "1.2.3" and "1,234.5", where parsing stops at the second
  // point. Out-of-range values fail as well.
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  out = neg ? -v : v;
  return true;
}

double StrToFloatDef(std::string_view s, double def) {
  double v;
  return TryStrToFloat(s, v) ? v : def;
}

std::string BoolToStr(bool v) { return v ? "-1" : "0"; }

bool TryStrToBool(std::string_view s, bool& out) {
  double d;
  if (TryStrToFloat(s, d)) {
    out = d != 0;
    return true;
  }
  if (SameTextAscii(s, "True")) {
    out = true;
    return true;
  }
  if (SameTextAscii(s, "False")) {
    out = false;
    return true;
  }
  return false;
}

bool StrToBoolDef(std::string_view s, bool def) {
  bool v;
  return TryStrToBool(s, v) ? v : def;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, TDateTime& out) {
  // Year and month are tested before DaysInMonth runs, because the month indexes its table.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  double date = double(DateToDays(year, month, day) - kDelta);
  double time = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0) / kMSecsPerDay;
  // Before the epoch the time is subtracted, so the fraction's magnitude remains the time of day:
  // 29.12.1899 6:00 is -1.25, not -0.75.
  out = date >= 0 ? date + time : date - time;
  return true;
}

void DecodeDateTime(TDateTime v, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // Values that are not finite or lie outside the range leave the outputs at the epoch, 30.12.1899
  // 0:00:00.
  year = 1899, month = 12, day = 30, hour = minute = second = 0;
  if (!std::isfinite(v) || v < -693593.0 || v > 2958466.0) return;
  // Milliseconds since the epoch; the time of day is the fraction's magnitude.
  double whole = std::trunc(v);
  // Rounding absorbs the error of the stored fraction; truncation could turn 7:04:09 into 7:04:08.
  int64_t ms = static_cast<int64_t>(std::llround(std::fabs(v - whole) * kMSecsPerDay));
  int64_t days = static_cast<int64_t>(whole);
  // Rounding can reach a full day, which would decode as hour 24; 0.9999999999 becomes day 1 at
  // 0:00.
  if (ms >= int64_t(kMSecsPerDay)) {
    ms -= int64_t(kMSecsPerDay);
    days += v >= 0 ? 1 : -1;
  }
  int64_t n = days + kDelta;  // days since 1.1.0001, first day 1
  if (n < 1) n = 1;
  // Find the year.
  int64_t d = n - 1;
  // Peels off 400-year, 100-year, 4-year and single-year blocks from the zero-based day number.
  int64_t y400 = d / 146097;
  d %= 146097;
  int64_t y100 = d / 36524;
  // The last day of a 400-year block divides to 4, though only centuries 0 to 3 exist. For
  // 31.12.2000 both this clamp and the one on y1 apply, leaving d at 365, the last day of a leap
  // year.
  if (y100 == 4) y100 = 3;
  d -= y100 * 36524;
  int64_t y4 = d / 1461;
  d %= 1461;
  int64_t y1 = d / 365;
  if (y1 == 4) y1 = 3;
  d -= y1 * 365;
  year = int(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
  month = 1;
  while (d >= DaysInMonth(year, month)) {
    d -= DaysInMonth(year, month);
    ++month;
  }
  day = int(d + 1);
  hour = int(ms / 3600000);
  minute = int(ms / 60000 % 60);
  second = int(ms / 1000 % 60);
}

std::string DateTimeToStr(TDateTime v) {
  int y, m, d, h, n, s;
  DecodeDateTime(v, y, m, d, h, n, s);
  return std::to_string(d) + "." + std::to_string(m) + "." + std::to_string(y) + " " + std::to_string(h) + ":" +
         std::to_string(n) + ":" + std::to_string(s);
}

bool TryStrToDateTime(std::string_view s, TDateTime& out) {
  s = TrimBlanks(s);
  if (s.size() <= 2) return false;
  int nums[6] = {0, 0, 0, 0, 0, 0};
  int digitsOf[6] = {0, 0, 0, 0, 0, 0};
  int count = 0;
  size_t i = 0;
  auto readNumber = [&](int slot) {
    int64_t v = 0;
    int nd = 0;
    // Nine digits at most keep the value within an int; a tenth digit makes the number fail below.
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && nd < 9) {
      v = v * 10 + (s[i] - '0');
      ++i;
      ++nd;
    }
    if (nd == 0 || (i < s.size() && s[i] >= '0' && s[i] <= '9')) return false;
    nums[slot] = int(v);
    digitsOf[slot] = nd;
    return true;
  };
  // day.month.year
  for (int k = 0; k < 3; ++k) {
    if (!readNumber(k)) return false;
    ++count;
    if (k < 2) {
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
  }
  if (i < s.size()) {
    if (s[i] != ' ') return false;
    while (i < s.size() && s[i] == ' ') ++i;
    for (int k = 3; k < 6 && i < s.size(); ++k) {
      if (!readNumber(k)) return false;
      ++count;
      if (i < s.size()) {
        // Only a colon may separate time parts, and none may follow the seconds. A colon at the
        // very end is refused too.
        if (s[i] != ':' || k == 5) return false;
        ++i;
        if (i >= s.size()) return false;
      }
    }
    if (count < 5) return false;  // an hour alone is not a time
  }
  int year = nums[2];
  // The count of digits written decides, not the value: "18" becomes 2018 and "50" becomes 1950,
  // but "0018" stays year 18.
  if (digitsOf[2] <= 2) year += year < 50 ? 2000 : 1900;
  return TryEncodeDateTime(year, nums[1], nums[0], nums[3], nums[4], nums[5], out);
}

TDateTime StrToDateTimeDef(std::string_view s, TDateTime def) {
  TDateTime v;
  return TryStrToDateTime(s, v) ? v : def;
}

std::string ReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
  // An empty pattern would match at the same position forever, so the text is returned as it is.
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  for (;;) {
    size_t f = s.find(from, pos);
    if (f == std::string_view::npos) break;
    out.append(s, pos, f - pos);
    out.append(to);
    // The search resumes after the match in the source, so inserted text is not scanned again and
    // replacing "a" by "aa" ends.
    pos = f + from.size();
  }
  out.append(s, pos, std::string_view::npos);
  return out;
}

}  // namespace vx
