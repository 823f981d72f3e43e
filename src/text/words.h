// Words for messages and names: lists in words, names in any case, text made safe to print.
#ifndef LDSGEN_WORDS_H_
#define LDSGEN_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace ldsgen {

/// Items as a sentence lists them: "1", "1 and 2", "1, 2 and 3". Messages name things so.
std::string in_words(const std::vector<std::string>& items);
template <typename T>
std::string in_words(const std::vector<T>& numbers) {
  std::vector<std::string> items;
  for (const T& n : numbers) items.push_back(std::to_string(n));
  return in_words(items);
}

/// The words of a text between any of the separators; none empty.
std::vector<std::string_view> split(std::string_view text, std::string_view separators);

/// Whether two names are one to Mplus, which reads names in any case.
bool same_name(std::string_view a, std::string_view b);
/// A name in lower case, as names are compared and as ldsgen writes them.
std::string lower_case(std::string_view name);

/// Text with every control character shown as \xHH, safe to print on a terminal: the C0 bytes,
/// DEL, and the C1 characters U+0080 to U+009F (in UTF-8, C2 80 to C2 9F) that terminals obey.
std::string printable(std::string_view text);

}  // namespace ldsgen

#endif  // LDSGEN_WORDS_H_
