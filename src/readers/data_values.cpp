#include "data_values.h"

#include <cmath>

#include "numbers.h"
#include "words.h"

namespace ldsgen {

std::string read_cases(std::string_view text, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& names,
                       const std::function<void(const std::vector<double>&)>& each) {
  // Where each measured variable stands in a case: among the file's columns, or in the order
  // the script names them when it names no columns.
  const std::size_t width = model.columns.empty()
                                ? static_cast<std::size_t>(observed_count(model, occasions))
                                : model.columns.size();
  std::vector<std::size_t> place;
  for (const std::string& name : names) {
    std::size_t at = 0;
    if (model.columns.empty()) {
      while (at < width && observed_name(model, static_cast<std::int64_t>(at), occasions) != name)
        ++at;
    } else {
      while (at < width && !same_name(model.columns[at], name)) ++at;
    }
    if (at == width) return "the data file has no column " + name;
    place.push_back(at);
  }
  double code = 0;
  const bool numeric_code = read_number(model.missing, &code);
  std::vector<double> row(width), values(names.size());
  std::size_t filled = 0, line = 1;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (c != ' ' && c != '\t' && c != ',' && c != '\r' && c != '\n') continue;
    const std::string_view word = text.substr(begin, i - begin);
    begin = i + 1;
    if (!word.empty()) {
      double value = NAN;
      const bool number = read_number(word, &value);
      if (word == model.missing || (numeric_code && number && value == code)) {
        value = NAN;
      } else if (!number) {
        return "line " + std::to_string(line) + " of the data file holds '" + std::string(word) +
               "', which is no number";
      }
      row[filled++] = value;
      if (filled == width) {
        for (std::size_t k = 0; k < place.size(); ++k) values[k] = row[place[k]];
        each(values);
        filled = 0;
      }
    }
    if (c == '\n') ++line;
  }
  if (filled != 0)
    return "the data file's last case has " + std::to_string(filled) + " of its " +
           std::to_string(width) + " values: the file is cut short or its columns are not named";
  return "";
}

}  // namespace ldsgen
