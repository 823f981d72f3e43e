// A whole data file's values, read as Mplus reads free-format data, for fitting: the cases'
// values of the model's measured variables, a missing one as NaN.
#ifndef LDSGEN_DATA_VALUES_H_
#define LDSGEN_DATA_VALUES_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "free_format.h"
#include "model.h"

namespace ldsgen {

/// Whether a data file's first line of values is a header: it holds a value that is no number
/// and not the missing-value code `missing`. Names may stand in double quotes, as R writes them.
bool is_header(const std::vector<std::string_view>& values, std::string_view missing);

/// A value as a message quotes it: its first `longest` bytes at most, cut between whole
/// characters, and "..." where it was cut.
std::string cut_value(std::string_view value, std::size_t longest = 40);

/// A value without the double quotes around it; as it is, when it has none.
std::string_view unquoted(std::string_view value);

/// The names of a header line whose values commas separate, each without blanks around it: a
/// name may hold blanks ("age at start"), as R writes it.
std::vector<std::string> header_names(std::string_view line);

/// Reads a data file's values a block at a time, as Mplus reads free-format data: values
/// separated by blanks, tabs or commas, poured into cases of as many values as the file has
/// columns; hands each case's values of the measured variables `names` (in that order, NaN where
/// missing) to `each`, so that a file of any size costs the memory of one case. A header line
/// (is_header()) is passed over: the columns are placed by --columns where the model names
/// them, else by the header's names; a column the model does not use then need not hold numbers
/// (row names, words), quotes around a value are not part of it, and NA is missing as R writes
/// it, whatever the code.
class CaseReader : private FreeFormatReader {
 public:
  CaseReader(const Model& model, std::int64_t occasions, const std::vector<std::string>& names,
             std::function<void(const std::vector<double>&)> each);
  /// Text as it comes, in blocks that may end inside a value. False once the file is refused:
  /// the rest need not be read.
  bool text(std::string_view block);
  /// Why the file can't be read so (a value that is no number, a last case cut short, a column
  /// the model measures that the file lacks); empty when it can.
  std::string end();
  /// Where each of the names stands among the file's columns (from 0), once the first line is
  /// read: by --columns, else by a header's names, else in the model's order.
  const std::vector<std::size_t>& places() const { return place_; }

 private:
  bool value(std::string_view word) override;
  // Mplus reads no value between two commas; the data check says so.
  void empty_field() override {}
  void line_end(std::size_t at) override;
  // Decides, at the end of the first line of values, whether it is a header, and places the
  // columns.
  void start();
  void place(const std::vector<std::string>& columns, bool header);
  const Model model_;
  const std::int64_t occasions_;
  const std::vector<std::string> names_;
  std::function<void(const std::vector<double>&)> each_;
  std::vector<std::size_t> place_;  // each measured variable's column
  std::vector<bool> used_;          // the columns the model uses, where a header names them
  std::vector<double> row_, values_;
  std::vector<std::string> first_;  // the first line's values, until it is known to be a header
  std::string first_text_;          // and its text, where commas may separate names with blanks
  std::size_t first_size_ = 0, filled_ = 0, line_ = 1;
  FreeFormatSplitter splitter_;
  std::string_view block_;      // the block being read
  std::size_t line_begin_ = 0;  // where in it the first line of values began
  std::string error_;
  double code_ = 0;
  bool numeric_code_ = false, started_ = false, header_ = false;
};

/// The same for a whole text.
std::string read_cases(std::string_view text, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       const std::function<void(const std::vector<double>&)>& each);

}  // namespace ldsgen

#endif  // LDSGEN_DATA_VALUES_H_
