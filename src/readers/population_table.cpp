/*
 * Reads the values a user hands back to plan a new study: a CSV table of estimates becomes name
 * and value pairs, and comma-separated NAME=VALUE text becomes pairs too. read_population_table
 * splits the text into rows with fields, finds its name and estimate columns by the header line,
 * and refuses a table whose group column is filled. read_settings builds on read_pairs, checking
 * that each value is a number. Each reports failure by writing `problem` and returning an empty
 * vector.
 */
#include "population_table.h"

#include <algorithm>

#include "numbers.h"

namespace ldsgen {

namespace {

// The fields of one line of CSV: quoted ones may hold commas and doubled quotes.
std::vector<std::string> fields(std::string_view line) {
  // Starts with one empty field, so an empty line gives one field and each unquoted comma adds
  // another: "a,,b" gives three.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    // Inside quotes a doubled quote is one literal quote, and the second is skipped so it does not
    // close the field: "x""y" reads as x"y.
    if (quoted && c == '"' && at + 1 < line.size() && line[at + 1] == '"') {
      out.back() += '"';
      ++at;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, double>> read_population_table(std::string_view text,
                                                                  std::string* problem) {
  std::vector<std::vector<std::string>> rows;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    rows.push_back(fields(text.substr(start, end - start)));
    start = end + 1;
  }
  const std::vector<std::string> none;
  const std::vector<std::string>& head = rows.empty() ? none : rows.front();
  auto column = [&head](std::string_view name) {
    // The column's index, or head.size() when the header lacks it, which is what the checks below
    // test for.
    return static_cast<std::size_t>(std::find(head.begin(), head.end(), name) - head.begin());
  };
  std::size_t name = column("parameter");
  if (name == head.size()) name = column("label");
  const std::size_t estimate = column("estimate"), group = column("group");
  if (name == head.size() || estimate == head.size()) {
    *problem =
        "it is not a table of parameters or estimates ldsgen wrote: its first line names "
        "no 'parameter' or 'label' column and 'estimate' column";
    return {};
  }
  std::vector<std::pair<std::string, double>> out;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    double value = 0;
    // Rows too short for both columns, or with an empty name or an estimate that is not a number,
    // are skipped rather than refused, such as a fixed row whose estimate is empty.
    if (row.size() <= std::max(name, estimate) || row[name].empty() ||
        !read_number(row[estimate], &value))
      continue;
    if (group < row.size() && !row[group].empty()) {
      *problem = "it holds the estimates of groups ('" + row[group] +
                 "'): plan a study of one group from one group's values";
      return {};
    }
    out.emplace_back(row[name], value);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> read_pairs(std::string_view text,
                                                            std::string* problem) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const std::string& item : fields(text)) {
    const std::size_t equals = item.find('=');
    // Only the first '=' splits an item, so "a=b=c" gives the value "b=c"; an empty name ("=1") or
    // an empty value ("beta_y=") is refused.
    if (equals == std::string::npos || equals == 0 || equals + 1 == item.size()) {
      *problem = "'" + item + "' is not NAME=VALUE, such as coupling=none";
      return {};
    }
    out.emplace_back(item.substr(0, equals), item.substr(equals + 1));
  }
  return out;
}

std::vector<std::pair<std::string, double>> read_settings(std::string_view text,
                                                          std::string* problem) {
  std::vector<std::pair<std::string, double>> out;
  for (const auto& [name, typed] : read_pairs(text, problem)) {
    double value = 0;
    // The first value that is not a number refuses the whole text, not just its own pair.
    if (!read_number(typed, &value)) {
      *problem = "'" + name + "=" + typed + "' does not give a number, such as beta_y=-0.2";
      return {};
    }
    out.emplace_back(name, value);
  }
  return out;
}

}  // namespace ldsgen
