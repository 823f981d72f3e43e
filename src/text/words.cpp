/*
 * Joins items into a sentence-style list, compares names by lowering each byte, escapes control
 * bytes as \xHH and splits text into words. Each function works alone and keeps no state between
 * calls. is_c1 serves printable only.
 */
#include "words.h"

#include "characters.h"

namespace ldsgen {

namespace {

// The second byte of a C1 control character in UTF-8, after 0xC2.
bool is_c1(unsigned char second) {
  return second >= 0x80 && second <= 0x9F;
}

}  // namespace

std::string in_words(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // The last item is joined with " and " and the others with ", ". Three items give "1, 2 and
    // 3", two give "1 and 2", one has no joiner, and an empty vector gives an empty string.
    if (k > 0) text += k + 1 == items.size() ? " and " : ", ";
    text += items[k];
  }
  return text;
}

std::string lower_case(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool same_name(std::string_view a, std::string_view b) {
  return lower_case(a) == lower_case(b);
}

std::string printable(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  auto hex = [&](unsigned char c) {
    shown += "\\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A 0xC2 is escaped together with the next byte only when that byte is 0x80 to 0x9F, so a C1
    // character becomes \xC2\x9B, for example. A 0xC2 at the end, or before any other byte, is
    // left to the checks below. The ++i skips the second byte.
    if (c == 0xC2 && i + 1 < text.size() && is_c1(static_cast<unsigned char>(text[i + 1]))) {
      hex(c);
      hex(static_cast<unsigned char>(text[++i]));
    } else if (is_control(c)) {
      hex(c);
    } else {
      shown += static_cast<char>(c);
    }
  }
  return shown;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> out;
  auto apart = [&](char c) { return separators.find(c) != std::string_view::npos; };
  for (std::size_t i = 0; i < text.size();) {
    while (i < text.size() && apart(text[i])) ++i;
    std::size_t j = i;
    while (j < text.size() && !apart(text[j])) ++j;
    // Runs of separators, and separators at either end, yield no empty word. With separators " ,"
    // the text ",a,,b " gives "a" and "b". The views point into text, which must outlive them.
    if (j > i) out.push_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace ldsgen
