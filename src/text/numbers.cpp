#include "numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "characters.h"

namespace ldsgen {

// By squaring tens, not with pow(), whose tables would weigh on the web page's core: 10, 10^2,
// 10^4, 10^8 and 10^16 are exact, and so is any product of them up to 10^22.
double power_of_ten(int k) {
  double p = 1, square = 10;
  for (unsigned n = static_cast<unsigned>(k < 0 ? -k : k); n > 0 && p < 1e300; n /= 2) {
    if (n % 2 == 1) p *= square;
    square = square < 1e300 ? square * square : square;
  }
  return k < 0 ? 1 / p : p;
}

int decimal_exponent(double a) {
  int e = 0;
  double p = 1;
  while (a >= p * 10 && e < 400) p *= 10, ++e;
  while (a < p && e > -400) p /= 10, --e;
  return e;
}

namespace {

// Reads a decimal number's text; `value` may be infinite where the text is past a double's range.
bool parse_number(std::string_view s, double* value) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  double v = 0;
  int scale = 0, digits = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < s.size() && (is_digit(s[i]) || (s[i] == '.' && !point)); ++i) {
    if (s[i] == '.') {
      point = true;
    } else {
      v = v * 10 + (s[i] - '0');
      scale -= point;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    if (++i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    const bool down = s[i - 1] == '-';
    int exponent = 0;
    const std::size_t first = i;
    for (; i < s.size() && is_digit(s[i]); ++i)
      exponent = std::min(exponent * 10 + (s[i] - '0'), 9999);
    if (i == first) return false;
    scale += down ? -exponent : exponent;
  }
  if (i != s.size()) return false;
  // Dividing by an exact power of ten rounds once: 350 / 1000 is 0.35, 350 * 0.001 is not. Far
  // below the smallest double, in two steps so that the divisor stays finite.
  if (scale < -300) v /= power_of_ten(300), scale += 300;
  v = scale < 0 ? v / power_of_ten(-scale) : v * power_of_ten(scale);
  *value = negative ? -v : v;
  return true;
}

}  // namespace

bool read_number(std::string_view s, double* value) {
  double v = 0;
  if (!parse_number(s, &v) || !std::isfinite(v)) return false;  // 1e400 is past any double
  *value = v;
  return true;
}

bool number_text(std::string_view s) {
  double ignored = 0;
  return parse_number(s, &ignored);
}

namespace {

// An unsigned integer of any size, in 32-bit limbs from the lowest: enough to hold a double's
// exact value scaled by a power of ten, so that its digits are rounded once, as printf does.
using Big = std::vector<std::uint32_t>;

void trim(Big* a) {
  while (!a->empty() && a->back() == 0) a->pop_back();
}

void multiply(Big* a, std::uint32_t by) {
  std::uint64_t carry = 0;
  for (std::uint32_t& limb : *a) {
    carry += static_cast<std::uint64_t>(limb) * by;
    limb = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
  if (carry > 0) a->push_back(static_cast<std::uint32_t>(carry));
}

void times_power_of_ten(Big* a, int k) {
  for (; k >= 9; k -= 9) multiply(a, 1000000000);
  for (; k > 0; --k) multiply(a, 10);
}

Big shifted(const Big& a, int bits) {
  Big out(static_cast<std::size_t>(bits / 32), 0);
  const int r = bits % 32;
  std::uint32_t carry = 0;
  for (std::uint32_t limb : a) {
    out.push_back(r == 0 ? limb : (limb << r) | carry);
    carry = r == 0 ? 0 : limb >> (32 - r);
  }
  out.push_back(carry);
  trim(&out);
  return out;
}

int compare(const Big& a, const Big& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = a.size(); i-- > 0;)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

void subtract(Big* a, const Big& b) {  // a >= b
  std::int64_t borrow = 0;
  for (std::size_t i = 0; i < a->size(); ++i) {
    std::int64_t d = static_cast<std::int64_t>((*a)[i]) - borrow - (i < b.size() ? b[i] : 0);
    borrow = d < 0;
    (*a)[i] = static_cast<std::uint32_t>(d + (borrow << 32));
  }
  trim(a);
}

// The value m * 2^e divided by 10^k, rounded to the nearest whole number, ties to even; the
// quotient is below 2^28.
std::int64_t scaled(std::uint64_t m, int e, int k) {
  Big num{static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m >> 32)}, den{1};
  trim(&num);
  times_power_of_ten(k < 0 ? &num : &den, k < 0 ? -k : k);
  if (e > 0) num = shifted(num, e);
  if (e < 0) den = shifted(den, -e);
  std::int64_t q = 0;
  for (int bit = 27; bit >= 0; --bit) {
    const Big part = shifted(den, bit);
    if (compare(num, part) < 0) continue;
    subtract(&num, part);
    q |= std::int64_t{1} << bit;
  }
  const int half = compare(shifted(num, 1), den);
  return q + (half > 0 || (half == 0 && q % 2 == 1));
}

}  // namespace

std::string significant(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  const bool negative = v < 0;
  const double a = std::fabs(v);
  // a = m * 2^e exactly, m a whole number of 53 bits at most.
  int e = 0;
  const auto m = static_cast<std::uint64_t>(std::ldexp(std::frexp(a, &e), 53));
  e -= 53;
  // Six digits d.ddddd times 10^exponent: the exponent guessed, then put right by the digits.
  int exponent = decimal_exponent(a);
  std::int64_t digits = scaled(m, e, exponent - 5);
  while (digits >= 1000000 || digits < 100000) {
    exponent += digits >= 1000000 ? 1 : -1;
    digits = scaled(m, e, exponent - 5);
  }
  const std::string d = std::to_string(digits);
  auto trimmed = [](std::string s) {
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
  };
  std::string out;
  if (exponent < -4 || exponent >= 6) {
    const int e = std::abs(exponent);
    out = trimmed(d.substr(0, 1) + "." + d.substr(1)) + (exponent < 0 ? "e-" : "e+") +
          (e < 10 ? "0" : "") + std::to_string(e);
  } else if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    out = trimmed(d.substr(0, whole) + "." + d.substr(whole));
  } else {
    out = trimmed("0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + d);
  }
  return negative ? "-" + out : out;
}

}  // namespace ldsgen
