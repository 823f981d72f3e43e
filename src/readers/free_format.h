// Free-format data split into values as Mplus reads it: blanks, tabs and commas separate the
// values, and nothing between two separators is no value, so `1,,3` holds the two values 1 and
// 3 and every value after the empty field moves one column left. The data check and the fit
// read a file with this one splitter, so that they count the same values.
#ifndef LDSGEN_FREE_FORMAT_H_
#define LDSGEN_FREE_FORMAT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ldsgen {

/// Who takes a splitter's values, in the order the text holds them.
class FreeFormatReader {
 public:
  virtual ~FreeFormatReader() = default;
  /// A value; false to read no further.
  virtual bool value(std::string_view value) = 0;
  /// Nothing (blanks at most) between two commas on a line: no value to Mplus, though the file
  /// may have meant a missing one.
  virtual void empty_field() = 0;
  /// A line's end, at this place in the block.
  virtual void line_end(std::size_t at) = 0;
};

/// Splits text that comes in blocks, which may end inside a value.
class FreeFormatSplitter {
 public:
  /// Hands the values the block completes to `to`; `last` where the text ends with it, so that
  /// its end ends its last value and line. False once `to` reads no further.
  bool text(std::string_view block, FreeFormatReader* to, bool last = false);
  /// The text's end: the value it ended inside, if any.
  void end(FreeFormatReader* to);

 private:
  std::string partial_;  // a value a block ended inside
  bool comma_ = false;   // a comma, and no value after it on its line
};

/// One line's values, and where nothing stood between two commas: for each such empty field,
/// the number of values before it on the line.
struct FreeFormatLine {
  std::vector<std::string_view> values;
  std::vector<std::size_t> empty;
};
FreeFormatLine free_format_line(std::string_view line);

}  // namespace ldsgen

#endif  // LDSGEN_FREE_FORMAT_H_
