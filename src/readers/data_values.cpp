#include "data_values.h"

#include <cmath>
#include <utility>

#include "numbers.h"
#include "words.h"

namespace ldsgen {

CaseReader::CaseReader(const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       std::function<void(const std::vector<double>&)> each)
    : missing_(model.missing), each_(std::move(each)) {
  // Where each measured variable stands in a case: among the file's columns, or in the order
  // the script names them when it names no columns.
  const std::size_t width = model.columns.empty()
                                ? static_cast<std::size_t>(observed_count(model, occasions))
                                : model.columns.size();
  for (const std::string& name : names) {
    std::size_t at = 0;
    if (model.columns.empty()) {
      while (at < width && observed_name(model, static_cast<std::int64_t>(at), occasions) != name)
        ++at;
    } else {
      while (at < width && !same_name(model.columns[at], name)) ++at;
    }
    if (at == width && error_.empty()) error_ = "the data file has no column " + name;
    place_.push_back(at);
  }
  row_.resize(width);
  values_.resize(names.size());
  numeric_code_ = read_number(model.missing, &code_);
}

void CaseReader::value(std::string_view word) {
  if (!error_.empty()) return;
  double v = NAN;
  const bool number = read_number(word, &v);
  if (word == missing_ || (numeric_code_ && number && v == code_)) {
    v = NAN;
  } else if (!number) {
    error_ = "line " + std::to_string(line_) + " of the data file holds '" + std::string(word) +
             "', which is no number";
    return;
  }
  row_[filled_++] = v;
  if (filled_ < row_.size()) return;
  for (std::size_t k = 0; k < place_.size(); ++k) values_[k] = row_[place_[k]];
  each_(values_);
  filled_ = 0;
}

void CaseReader::text(std::string_view block) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i < block.size(); ++i) {
    const char c = block[i];
    if (c != ' ' && c != '\t' && c != ',' && c != '\r' && c != '\n') continue;
    if (partial_.empty()) {
      if (i > begin) value(block.substr(begin, i - begin));
    } else {
      partial_.append(block.substr(begin, i - begin));
      value(partial_);
      partial_.clear();
    }
    begin = i + 1;
    if (c == '\n') ++line_;
  }
  // A value a block ends inside waits for the rest; values are short.
  if (begin < block.size() && partial_.size() < 4096) partial_.append(block.substr(begin));
}

std::string CaseReader::end() {
  if (!partial_.empty()) value(partial_);
  partial_.clear();
  if (error_.empty() && filled_ != 0)
    error_ = "the data file's last case has " + std::to_string(filled_) + " of its " +
             std::to_string(row_.size()) +
             " values: the file is cut short or its columns are not named";
  return error_;
}

std::string read_cases(std::string_view text, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       const std::function<void(const std::vector<double>&)>& each) {
  CaseReader reader(model, occasions, names, each);
  reader.text(text);
  return reader.end();
}

}  // namespace ldsgen
