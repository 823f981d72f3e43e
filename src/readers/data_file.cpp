#include "data_file.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "characters.h"
#include "data_values.h"
#include "free_format.h"
#include "numbers.h"

namespace ldsgen {

namespace {

constexpr std::size_t kShownRows = 6;

// A number as the file writes it: 1e400 is one, too large for the statistics of a column.
bool is_number(std::string_view s) {
  return number_text(s);
}

double value_of(std::string_view s) {
  double v = 0;
  read_number(s, &v);
  return v;
}

// The values researchers write for a missing one.
constexpr double kCodes[] = {-99999, -9999, -999, -99, 99, 999, 9999, 99999};

// A value as a warning quotes it: its first 20 bytes at most, cut between whole characters.
std::string shortened(std::string_view value) {
  return cut_value(value, 20);
}

std::string counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Where the values of one line break the rules: the first value that is neither a number nor
// the missing mark, and how many there are.
struct Odd {
  std::size_t count = 0, line = 0, value = 0;
  std::string text;
};

class Checker {
 public:
  Checker(const Model& model, std::int64_t occasions, DataUse use)
      : model_(model),
        occasions_(occasions),
        names_(model.columns.empty() ? static_cast<std::size_t>(observed_count(model, occasions))
                                     : model.columns.size()),
        numeric_mark_(is_number(model.missing)) {
    sample_.fit = use == DataUse::kFit;
  }

  void line(std::size_t number, std::string_view text);
  DataSample done();

 private:
  bool missing(std::string_view value) const {
    return value == model_.missing ||
           (numeric_mark_ && is_number(value) && value_of(value) == value_of(model_.missing));
  }
  void header_warning(const std::vector<std::string_view>& values);
  void header_checks();
  void code_warnings();
  void group_warnings();
  // Where a file would be read wrongly: for the fit a refusal, for a script a warning.
  void misread(std::string why) {
    (sample_.fit ? sample_.misread : sample_.warnings).push_back(std::move(why));
  }

  const Model& model_;
  const std::int64_t occasions_;
  std::size_t names_;
  const bool numeric_mark_;
  DataSample sample_;
  bool first_ = true;
  std::size_t lines_ = 0, first_line_ = 0, ragged_ = 0, ragged_line_ = 0, ragged_count_ = 0;
  Odd odd_;
  Odd empty_;        // nothing between two commas, which Mplus reads as no value
  bool na_ = false;  // the file holds NA, R's missing value
  std::vector<std::vector<double>> columns_;  // each column's numbers
};

void Checker::line(std::size_t at, std::string_view text) {
  const FreeFormatLine split = free_format_line(text);
  std::vector<std::string_view> values = split.values;
  if (values.empty()) return;  // Mplus reads values, so an empty line is nothing
  if (sample_.rows.size() < kShownRows) sample_.rows.emplace_back(values.begin(), values.end());
  std::size_t words = 0;
  for (std::string_view v : values) words += !is_number(v) && !missing(v);
  if (first_ && (sample_.fit ? is_header(values, model_.missing) : 2 * words > values.size())) {
    sample_.header = true;
    sample_.header_line = at;
    // A header's names may hold blanks where commas separate them ("age at start").
    if (text.find(',') != std::string_view::npos) sample_.rows.back() = header_names(text);
    if (sample_.fit) {
      // The header names the columns; R writes its names in quotes.
      for (std::string& name : sample_.rows.back()) name = std::string(unquoted(name));
      if (model_.columns.empty()) names_ = sample_.rows.back().size();
    } else {
      header_warning(values);
    }
    first_ = false;
    return;
  }
  if (sample_.fit)
    for (std::string_view& v : values) v = unquoted(v);
  first_ = false;
  for (std::size_t before : split.empty)
    if (empty_.count++ == 0) empty_ = {1, at, before + 1, ""};
  if (lines_++ == 0) {
    sample_.columns = values.size();
    first_line_ = at;
  } else if (values.size() != sample_.columns && ragged_++ == 0) {
    ragged_line_ = at;
    ragged_count_ = values.size();
  }
  if (columns_.size() < values.size()) columns_.resize(values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::string_view v = values[k];
    if (missing(v)) continue;
    if (is_number(v)) {
      double x = 0;
      if (read_number(v, &x)) columns_[k].push_back(x);
    } else if (sample_.fit) {
      // The fit says where a value is no number as it reads it; R's NA has its option.
      na_ = na_ || (v == "NA" && !sample_.header);
    } else if (odd_.count++ == 0) {
      odd_ = {1, at, k + 1, "'" + shortened(v) + "'"};
    }
  }
}

void Checker::header_warning(const std::vector<std::string_view>& values) {
  std::string names;
  for (std::size_t k = 0; k < values.size() && k < 4; ++k)
    names += (k > 0 ? " " : "") + shortened(values[k]);
  if (values.size() > 4) names += " ...";
  sample_.warnings.push_back("line 1 holds names, not numbers (" + names +
                             "): a header line, which Mplus would read as data; remove it");
}

// A value that recurs far outside the other values of the columns it is in is most likely a
// code for a missing value, which Mplus takes as a value unless the script names it.
void Checker::code_warnings() {
  std::size_t most = 0;
  for (const double code : kCodes) {
    std::size_t total = 0;
    std::vector<std::size_t> in;  // the columns it is far out in
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      std::size_t times = 0;
      double low = HUGE_VAL, high = -HUGE_VAL;
      for (double v : columns_[k]) {
        if (v == code) {
          ++times;
        } else {
          low = std::min(low, v);
          high = std::max(high, v);
        }
      }
      if (times == 0 || low > high) continue;  // not there, or nothing else to tell it from
      const double spread = std::max(high - low, 1.0);
      if (code > low - spread && code < high + spread) continue;
      total += times;
      in.push_back(k + 1);
    }
    if (total < 2) continue;  // once may be a value after all
    const std::string text = std::to_string(static_cast<int>(code));
    if (total > most) {
      most = total;
      sample_.missing_code = text;
    }
    sample_.warnings.push_back(text + " appears " + counted(total, "time", "times") + " in column" +
                               (in.size() > 1 ? "s " : " ") + in_words(in) +
                               ", far from the other values: a missing-value code? Mplus "
                               "takes it as a value unless the script names it as the code");
  }
}

// The codes the group column holds in the lines read, against those given: a case whose code
// is not given is in no group and left out; a group whose code is not there has no cases.
void Checker::group_warnings() {
  if (model_.groups.empty()) return;
  std::size_t k = 0;
  while (k < model_.columns.size() && !same_name(model_.columns[k], model_.group_column)) ++k;
  if (k >= columns_.size()) return;
  std::set<double> seen(columns_[k].begin(), columns_[k].end());
  // A column of many values is listed by its first few.
  constexpr std::size_t kListed = 8;
  std::vector<std::string> shown, stray, absent;
  auto add = [&](std::vector<std::string>* list, double v, std::size_t total) {
    if (list->size() < kListed) list->push_back(significant(v));
    if (list->size() == kListed && total > kListed)
      list->back() = std::to_string(total - kListed + 1) + " others";
  };
  auto given = [&](double v) {
    return std::any_of(model_.groups.begin(), model_.groups.end(),
                       [&](const Model::Group& g) { return value_of(g.code) == v; });
  };
  const auto strays = static_cast<std::size_t>(
      std::count_if(seen.begin(), seen.end(), [&](double v) { return !given(v); }));
  for (double v : seen) {
    add(&shown, v, seen.size());
    if (!given(v)) add(&stray, v, strays);
  }
  for (const Model::Group& g : model_.groups)
    if (seen.count(value_of(g.code)) == 0) absent.push_back(g.code + " (" + g.name + ")");
  const std::string holds = "the group column " + model_.group_column + " holds " +
                            (shown.size() == 1 ? "the code " : "the codes ") + in_words(shown) +
                            " in the lines read";
  if (!stray.empty())
    sample_.warnings.push_back(holds + ": " + in_words(stray) +
                               (stray.size() == 1 ? " is" : " are") +
                               " not among the codes given, so those cases are in no group and "
                               "are left out; give every group's code with --group-codes");
  if (!absent.empty())
    sample_.warnings.push_back(holds + ": no case has the code " + in_words(absent) +
                               ", so that group has no cases there");
}

DataSample Checker::done() {
  // Who reads the file, and who names its columns.
  const bool fit = sample_.fit;
  const std::string reader = fit ? "the fit reads" : "Mplus reads";
  const std::string named = !fit                      ? "the script names "
                            : !model_.columns.empty() ? "--columns names "
                            : sample_.header          ? "its header names "
                                                      : "the model names ";
  if (empty_.count > 0) {
    misread("line " + std::to_string(empty_.line) + ", value " + std::to_string(empty_.value) +
            " is empty (nothing between two commas): " + reader +
            " no value there, so every value after it moves one column left (" +
            counted(empty_.count, "such value", "such values") + ")");
  }
  if (lines_ > 0 && ragged_ == 0 && sample_.columns != names_) {
    misread((lines_ == 1
                 ? "the line of data has "
                 : "every line of data read (" + counted(lines_, "line", "lines") + ") has ") +
            counted(sample_.columns, "value", "values") + ", but " + named +
            std::to_string(names_) + ": " + reader + " " + std::to_string(names_) +
            " values a case, so the cases shift and the results are wrong; name every column of "
            "the file, the model's among them");
  } else if (ragged_ > 0) {
    if (sample_.columns != names_) {
      misread("line " + std::to_string(first_line_) + " has " +
              counted(sample_.columns, "value", "values") + ", but " + named +
              std::to_string(names_));
    }
    misread("line " + std::to_string(ragged_line_) + " has " +
            counted(ragged_count_, "value", "values") + " where line " +
            std::to_string(first_line_) + " has " + std::to_string(sample_.columns) + " (" +
            counted(ragged_, "line differs", "lines differ") + "): " + reader +
            " values, not lines, so every case after it is shifted" +
            (fit ? " (a comma in a number, 1,114 or 11,48, separates two values)" : ""));
  }
  if (sample_.header) header_checks();
  if (odd_.count > 0) {
    sample_.warnings.push_back(
        "line " + std::to_string(odd_.line) + ", value " + std::to_string(odd_.value) + " is " +
        odd_.text + ": neither a number nor the missing mark '" + model_.missing + "' (" +
        counted(odd_.count, "such value", "such values") + "); Mplus can't read it");
  }
  code_warnings();
  group_warnings();
  if (na_ && sample_.missing_code.empty()) sample_.missing_code = "NA";
  return std::move(sample_);
}

// A header read by the fit names the model's variables; against --columns, it places them as
// they do.
void Checker::header_checks() {
  const std::vector<std::string>& header = sample_.rows.front();
  if (model_.columns.empty()) {
    if (!sample_.fit) return;
    const std::int64_t count = observed_count(model_, occasions_);
    for (std::int64_t k = 0; k < count; ++k) {
      const std::string name = observed_name(model_, k, occasions_);
      if (std::none_of(header.begin(), header.end(),
                       [&](const std::string& h) { return same_name(h, name); })) {
        sample_.misread.push_back("its header line names no column " + name);
        return;
      }
    }
    return;
  }
  std::vector<std::string> differ;
  std::size_t count = 0;
  for (std::size_t k = 0; k < std::min(header.size(), model_.columns.size()); ++k) {
    const std::string match = observed_match(model_, header[k], occasions_);
    if (match.empty() || same_name(match, model_.columns[k])) continue;
    if (++count <= 3)
      differ.push_back("column " + std::to_string(k + 1) + " is " + match + " in the header, " +
                       model_.columns[k] + " in --columns");
  }
  if (count > 3) differ.push_back(std::to_string(count - 3) + " more");
  std::string listed;
  for (const std::string& d : differ) listed += (listed.empty() ? "" : "; ") + d;
  if (!differ.empty())
    sample_.warnings.push_back(
        "its header places the model's variables otherwise than --columns: " + listed);
}

}  // namespace

DataSample check_data(const DataBeginning& data, const Model& model, std::int64_t occasions,
                      DataUse use) {
  if (data.status == DataBeginning::kAbsent) return {};
  if (data.status == DataBeginning::kUnreadable) {
    DataSample sample;
    sample.warnings.push_back("the data file can't be read, so it was not checked: " + data.why);
    return sample;
  }
  std::string_view text = std::string_view(data.text).substr(0, kDataBytes);
  // Text files hold no NUL bytes, and data files have lines of values, not one of a mebibyte.
  const std::size_t nul = text.find('\0');
  const bool long_line =
      !data.whole && text.size() == kDataBytes && text.find('\n') == std::string_view::npos;
  if (nul != std::string_view::npos || long_line) {
    DataSample sample;
    sample.fit = use == DataUse::kFit;
    (sample.fit ? sample.misread : sample.warnings)
        .push_back("the data file does not look like a text data file (" +
                   (long_line ? std::string("its first line is longer than a mebibyte")
                              : "line " +
                                    std::to_string(
                                        std::count(text.begin(), text.begin() + nul, '\n') + 1) +
                                    " holds a NUL byte") +
                   "), so it was not checked");
    return sample;
  }
  Checker checker(model, occasions, use);
  for (std::size_t at = 1; at <= kDataLines && !text.empty(); ++at) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos && !data.whole) break;  // a line cut short
    checker.line(at, text.substr(0, end));
    text.remove_prefix(std::min(end, text.size() - 1) + 1);
  }
  return checker.done();
}

std::string data_path(std::string_view script, std::string_view data) {
  if (data.size() >= 2 && data.front() == '"' && data.back() == '"')
    data = data.substr(1, data.size() - 2);
  const bool full = (!data.empty() && (data.front() == '/' || data.front() == '\\')) ||
                    (data.size() >= 2 && data[1] == ':');
  const std::size_t slash = script.find_last_of("/\\");
  if (full || slash == std::string_view::npos) return std::string(data);
  return std::string(script.substr(0, slash + 1)) + std::string(data);
}

namespace {

// The names given so far, in lower case as Mplus compares them, and for each name shortened to
// fit, the number to try next after it: each proposal costs a few steps however many columns
// share their first characters.
struct Taken {
  std::set<std::string> names;
  std::map<std::string, int> next;
  void add(const std::string& name) { names.insert(lower_case(name)); }
};

// A name Mplus takes, made of a header's name: letters, digits and _, from a letter, at most 8,
// and not one already taken (in any case); a number at its end where it would be.
std::string short_name(std::string_view header, Taken* taken, const Model& model,
                       std::int64_t occasions) {
  std::string name;
  for (char c : header)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c) || c == '_') name += c;
  if (name.empty() || is_digit(name.front()) || name.front() == '_') name = "v" + name;
  name.resize(std::min(name.size(), kLongestName));
  auto used = [&](const std::string& n) {
    return !observed_match(model, n, occasions).empty() || taken->names.count(lower_case(n)) > 0;
  };
  if (!used(name)) return name;
  const std::string base = name;
  int& k = taken->next.try_emplace(lower_case(base), 2).first->second;
  for (;; ++k) {
    const std::string suffix = std::to_string(k);
    name = base.substr(0, std::min(base.size(), 8 - suffix.size())) + suffix;
    if (!used(name)) return name;
  }
}

bool names_an_id(std::string_view header) {
  for (const char* id : {"id", "subject", "subj", "case", "pid", "caseid", "participant"})
    if (same_name(header, id)) return true;
  return false;
}

}  // namespace

std::vector<ProposedColumn> propose_columns(const DataSample& sample, const Model& model,
                                            std::int64_t occasions) {
  const std::int64_t observed = observed_count(model, occasions);
  const std::size_t width = sample.rows.empty() ? 0 : sample.rows.front().size();
  std::vector<ProposedColumn> columns(std::max(width, sample.columns));
  Taken taken;
  auto unused = [&](std::size_t k, const std::string& name) {
    columns[k] = {ProposedColumn::kUnused, short_name(name, &taken, model, occasions)};
  };
  if (sample.header) {
    bool id = false;
    for (std::size_t k = 0; k < columns.size(); ++k) {
      const std::string header = k < width ? sample.rows.front()[k] : "";
      if (std::string match = observed_match(model, header, occasions); !match.empty()) {
        columns[k] = {ProposedColumn::kObserved, match};
        continue;
      }
      unused(k, header.empty() ? "v" + std::to_string(k + 1) : header);
      if (!id && names_an_id(header)) {
        columns[k].role = ProposedColumn::kId;
        id = true;
      }
      taken.add(columns[k].name);
    }
    return columns;
  }
  // No header: the model's variables in order, after an ID where there is a column more.
  const auto count = static_cast<std::int64_t>(columns.size());
  const std::int64_t first = count > observed ? 1 : 0;
  for (std::int64_t k = 0; k < count; ++k) {
    const auto at = static_cast<std::size_t>(k);
    if (first == 1 && k == 0) {
      columns[at] = {ProposedColumn::kId, "id"};
    } else if (count >= observed && k - first < observed) {
      columns[at] = {ProposedColumn::kObserved, observed_name(model, k - first, occasions)};
    } else {
      unused(at, "v" + std::to_string(k + 1));
    }
    taken.add(columns[at].name);
  }
  return columns;
}

namespace {

// Whether the columns proposed from the header hold every observed variable of the model, and
// its names fit Mplus at this count.
bool columns_fit(const DataSample& sample, Model model, std::int64_t occasions) {
  model.columns.clear();
  for (const ProposedColumn& c : propose_columns(sample, model, occasions))
    model.columns.push_back(c.name);
  return model_count_problem(model, occasions).empty();
}

// A stem, other than `other`, whose occasions 1 ... N the header names all (dep for dep1 ...
// dep4), in lower case; empty if none.
std::string header_stem(const std::vector<std::string>& header, std::int64_t occasions,
                        const std::string& other) {
  if (occasions < 1 || occasions > static_cast<std::int64_t>(header.size())) return "";
  std::set<std::string> names;
  for (const std::string& h : header) names.insert(lower_case(h));
  for (const std::string& h : header) {  // in the header's order: y's stem comes first
    const std::string name = lower_case(h);
    if (name.size() < 2 || name.back() != '1') continue;
    const std::string stem = name.substr(0, name.size() - 1);
    if (stem == other || !stem_problem(stem).empty()) continue;
    std::int64_t k = 2;
    while (k <= occasions && names.count(stem + std::to_string(k)) > 0) ++k;
    if (k > occasions) return stem;
  }
  return "";
}

}  // namespace

std::vector<std::string> column_options(const DataSample& sample, const Model& model,
                                        std::int64_t occasions) {
  std::vector<std::string> advice;
  const std::string code = !sample.missing_code.empty() && model.missing == "."
                               ? " --missing=" + sample.missing_code
                               : "";
  if (!sample.header || sample.rows.empty()) {
    if (!code.empty())
      advice.push_back("to read " + sample.missing_code + " as missing, give" + code);
    return advice;
  }
  const std::vector<std::string>& header = sample.rows.front();
  if (sample.fit && model.columns.empty() && !sample.misread.empty()) {
    // The fit reads the header's names: the stems it names the variables by, where it does.
    Model named = model;
    named.y_name = header_stem(header, occasions, "");
    if (model.kind == ModelKind::Bivariate)
      named.x_name = header_stem(header, occasions, named.y_name);
    named.named = true;
    if (named.y_name.empty() || named.x_name.empty() || !columns_fit(sample, named, occasions)) {
      advice.push_back(
          "name the model's variables so in its header, or give every column's name "
          "with --columns, the model's among them");
    } else {
      advice.push_back(
          "to read its columns as its header names them, give --y-name=" + named.y_name +
          (model.kind == ModelKind::Bivariate ? " --x-name=" + named.x_name : "") + code);
      return advice;
    }
  } else if (model.columns.empty() && !sample.fit) {
    // The header's names as they stand, or with the stems it names its variables by (dep for
    // dep1 ... depN); advice whose options would be refused is not given.
    Model named = model;
    std::string stems;
    if (!columns_fit(sample, named, occasions)) {
      named.y_name = header_stem(header, occasions, "");
      if (model.kind == ModelKind::Bivariate)
        named.x_name = header_stem(header, occasions, named.y_name);
      named.named = true;
      stems = " --y-name=" + named.y_name +
              (model.kind == ModelKind::Bivariate ? " --x-name=" + named.x_name : "");
    }
    if (named.y_name.empty() || named.x_name.empty() || !columns_fit(sample, named, occasions)) {
      std::vector<std::string> observed;
      const std::int64_t count = observed_count(model, occasions);
      for (std::int64_t k = 0; k < std::min<std::int64_t>(count, 3); ++k)
        observed.push_back(observed_name(model, k, occasions));
      if (count > 3) observed.back() += " ... " + observed_name(model, count - 1, occasions);
      advice.push_back("its header names none of the model's variables (" + in_words(observed) +
                       "): give every column's name with --columns, the model's among them, and "
                       "remove the header line");
      return advice;
    }
    std::string names, id;
    for (const ProposedColumn& c : propose_columns(sample, named, occasions)) {
      names += (names.empty() ? "" : " ") + c.name;
      if (c.role == ProposedColumn::kId) id = c.name;
    }
    advice.push_back("to read its columns as its header names them, give" + stems +
                     " --columns=\"" + names + "\"" + (id.empty() ? "" : " --id=" + id) + code +
                     " and remove the header line");
    return advice;
  }
  if (!code.empty())
    advice.push_back("to read " + sample.missing_code + " as missing, give" + code);
  return advice;
}

}  // namespace ldsgen
