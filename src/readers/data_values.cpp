#include "data_values.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "characters.h"
#include "numbers.h"
#include "words.h"

namespace ldsgen {

bool is_header(const std::vector<std::string_view>& values, std::string_view missing) {
  double code = 0;
  const bool numeric_code = read_number(missing, &code);
  return std::any_of(values.begin(), values.end(), [&](std::string_view v) {
    double x = 0;
    const bool number = read_number(v, &x);
    // Nothing between two commas is no name: Mplus reads no value there.
    return !v.empty() && !number && v != missing && !(numeric_code && x == code);
  });
}

std::string cut_value(std::string_view value, std::size_t longest) {
  if (value.size() <= longest) return std::string(value);
  std::size_t end = longest;
  while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
  return std::string(value.substr(0, end)) + "...";
}

std::string_view unquoted(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    return value.substr(1, value.size() - 2);
  return value;
}

std::vector<std::string> header_names(std::string_view line) {
  std::vector<std::string> names;
  for (std::size_t begin = 0;;) {
    const std::size_t comma = std::min(line.find(',', begin), line.size());
    std::string_view name = line.substr(begin, comma - begin);
    while (!name.empty() && is_blank(name.front())) name.remove_prefix(1);
    while (!name.empty() && is_blank(name.back())) name.remove_suffix(1);
    names.emplace_back(name);
    if (comma == line.size()) return names;
    begin = comma + 1;
  }
}

CaseReader::CaseReader(const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       std::function<void(const std::vector<double>&)> each)
    : model_(model), occasions_(occasions), names_(names), each_(std::move(each)) {
  values_.resize(names.size());
  numeric_code_ = read_number(model.missing, &code_);
}

void CaseReader::place(const std::vector<std::string>& columns, bool header) {
  // Where each measured variable stands in a case: among the columns named, or in the order
  // the script names them when nothing names the columns.
  const std::size_t width = columns.empty()
                                ? static_cast<std::size_t>(observed_count(model_, occasions_))
                                : columns.size();
  for (const std::string& name : names_) {
    std::size_t at = 0;
    if (columns.empty()) {
      while (at < width && observed_name(model_, static_cast<std::int64_t>(at), occasions_) != name)
        ++at;
    } else {
      while (at < width && !same_name(columns[at], name)) ++at;
    }
    if (at == width && error_.empty())
      error_ = std::string(header ? "the data file's header line names" : "the data file has") +
               " no column " + name;
    place_.push_back(at);
  }
  row_.resize(width);
  if (header_) {
    used_.assign(width, false);
    for (std::size_t at : place_)
      if (at < width) used_[at] = true;
  }
}

void CaseReader::start() {
  started_ = true;
  const std::vector<std::string> first = std::move(first_);
  std::vector<std::string_view> values(first.begin(), first.end());
  header_ = is_header(values, model_.missing);
  if (header_ && first_size_ > (std::size_t{1} << 20)) {
    error_ = "the data file's first line holds words and is longer than a mebibyte: no header";
    return;
  }
  if (!header_) {
    place(model_.columns, false);
    for (const std::string& v : first) value(v);
    return;
  }
  // Commas separate a header's names, which may hold blanks, as the data check reads them.
  std::vector<std::string> names;
  if (first_text_.find(',') != std::string::npos) {
    for (const std::string& v : header_names(first_text_)) names.emplace_back(unquoted(v));
  } else {
    for (const std::string& v : first) names.emplace_back(unquoted(v));
  }
  if (!model_.columns.empty()) {
    if (names.size() != model_.columns.size())
      error_ = "the data file's header line names " + std::to_string(names.size()) +
               " columns, but --columns names " + std::to_string(model_.columns.size());
    place(model_.columns, false);
    return;
  }
  place(names, true);
}

bool CaseReader::value(std::string_view word) {
  if (!error_.empty()) return false;
  if (!started_) {
    first_.emplace_back(word);
    // A first line of a mebibyte is decided on there: numbers may fill a line (Mplus reads
    // values, not lines), but a header that long is no header.
    first_size_ += word.size() + 1;
    if (first_size_ > (std::size_t{1} << 20)) start();
    return error_.empty();
  }
  double v = NAN;
  if (header_) word = unquoted(word);
  // A column the model does not use, where a header names the columns, is not read.
  if (!header_ || used_[filled_]) {
    const bool number = read_number(word, &v);
    // Under a header, NA is missing too, as R writes it.
    if (word == model_.missing || (numeric_code_ && number && v == code_) ||
        (header_ && word == "NA")) {
      v = NAN;
    } else if (!number) {
      error_ = "line " + std::to_string(line_) + " of the data file holds '" + cut_value(word) +
               "', which is no number";
      return false;
    }
  }
  row_[filled_++] = v;
  if (filled_ < row_.size()) return true;
  for (std::size_t k = 0; k < place_.size(); ++k) values_[k] = row_[place_[k]];
  each_(values_);
  filled_ = 0;
  return true;
}

bool CaseReader::text(std::string_view block) {
  block_ = block;
  line_begin_ = 0;
  splitter_.text(block, this);
  if (!started_) first_text_.append(block.substr(line_begin_));
  return error_.empty();
}

void CaseReader::line_end(std::size_t at) {
  if (!started_) {
    // The first line of values is kept as text too; a blank line before it is not it.
    first_text_ = first_.empty()
                      ? ""
                      : first_text_ + std::string(block_.substr(line_begin_, at - line_begin_));
    line_begin_ = at + 1;
    if (!first_.empty()) start();
  }
  ++line_;
}

std::string CaseReader::end() {
  splitter_.end(this);
  if (!started_ && error_.empty()) start();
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
