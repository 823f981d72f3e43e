// The data file, read as Mplus reads free-format data: values separated by blanks, tabs and
// commas, poured value by value into cases of as many values as the script names. A file with
// an ID column, a header line or a column more is no error to Mplus: it is read wrongly and the
// results look plausible. The check reads the file's beginning and says what would go wrong.
#ifndef LDSGEN_DATA_FILE_H_
#define LDSGEN_DATA_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace ldsgen {

/// How much of a data file is read: its first mebibyte, and of that its first 1,000 lines.
constexpr std::size_t kDataBytes = 1 << 20;
constexpr std::size_t kDataLines = 1000;

/// The beginning of a data file as the front end found it.
struct DataBeginning {
  enum Status { kAbsent, kUnreadable, kRead } status = kAbsent;
  std::string text;    // at most kDataBytes
  bool whole = false;  // the text is the whole file, so its last line is not cut
  std::string why;     // when kUnreadable: the system's reason
};

/// What the check saw, for the page to show the file and propose names for its columns.
struct DataSample {
  std::vector<std::vector<std::string>> rows;  // the first lines' values, a header included
  bool header = false;                         // the first line holds names, not numbers
  std::size_t header_line = 0;                 // which line that is, blank lines counted
  std::size_t columns = 0;                     // values on the first line of data
  std::string missing_code;  // a value that looks like a missing-value code; empty if none
  std::vector<std::string> warnings;
  /// For the fit: why the file would be read wrongly (values a line against the columns, lines
  /// that differ, a header that lacks the model's variables), which refuses it.
  std::vector<std::string> misread;
  bool fit = false;  // checked for the fit, which reads a header as the columns' names
};

/// Who reads the data file: Mplus, through the script, or the fit (and the R script), which
/// take a header line as the columns' names (is_header() in data_values.h) and refuse a file
/// whose values would pour into cases wrongly.
enum class DataUse { kScript, kFit };

/// Checks a data file's beginning against the script of this model at this count. A file that
/// is absent draws nothing; one that can't be read draws one warning.
DataSample check_data(const DataBeginning& data, const Model& model, std::int64_t occasions,
                      DataUse use = DataUse::kScript);

/// Where Mplus looks for the data file a script names: beside the script, unless the name is a
/// full path. Quotes around the name are not part of it.
std::string data_path(std::string_view script, std::string_view data);

/// A column as the page proposes it: the name the script gives it, and what it is to the model.
struct ProposedColumn {
  enum Role { kUnused, kId, kObserved } role = kUnused;
  std::string name;
};
/// Names and roles for the sample's columns: from its header where it has one (the model's names
/// where they match, the ID by its name, the rest under names Mplus can take), else in order.
std::vector<ProposedColumn> propose_columns(const DataSample& sample, const Model& model,
                                            std::int64_t occasions);

/// The console's advice from what the check saw: from a header, the options that read the file
/// as it names its columns (for a script --columns, --id, --missing; for the fit the stems
/// --y-name and --x-name where the header names the variables by them); a missing-value code
/// to give (NA where the file holds it, for the fit).
std::vector<std::string> column_options(const DataSample& sample, const Model& model,
                                        std::int64_t occasions);

}  // namespace ldsgen

#endif  // LDSGEN_DATA_FILE_H_
