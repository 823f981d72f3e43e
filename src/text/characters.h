// The characters of names and numbers, as Mplus and ldsgen read them: ASCII alone, whatever the
// locale, so that a byte above 127 is never a letter or a digit.
#ifndef LDSGEN_CHARACTERS_H_
#define LDSGEN_CHARACTERS_H_

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ldsgen {

/// The most characters of a name Mplus takes.
constexpr std::size_t kLongestName = 8;

inline bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

inline bool is_letter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// A C0 control byte or DEL.
inline bool is_control(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

/// A blank between values on a line: a space, a tab, a carriage return, a vertical tab or a
/// form feed (a line feed ends the line).
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline char lower(char c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

/// Whether a name in any case is `lowered`, a name in lower case.
inline bool equal_nocase(std::string_view name, std::string_view lowered) {
  return name.size() == lowered.size() && std::equal(name.begin(), name.end(), lowered.begin(),
                                                     [](char x, char y) { return lower(x) == y; });
}

}  // namespace ldsgen

#endif  // LDSGEN_CHARACTERS_H_
