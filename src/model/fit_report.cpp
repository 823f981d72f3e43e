#include "fit_report.h"

#include <cmath>
#include <cstdio>

#include "words.h"

namespace ldsgen {

namespace {

std::string number(double v) {
  if (!std::isfinite(v)) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// A variable as the R script names it: in lower case, an indicator by its letter.
std::string r_term(const Model& m, Term t, std::int64_t occasion) {
  return lower_case(term_name(m, t, occasion) +
                    (t.role == Role::Observed ? indicator_letter(m, t.indicator) : ""));
}

// Where lavaan puts a variable when it lists a covariance: in the order the R script first
// defines them, y's levels, difference scores, slope and initial level, then x's.
int order(Term t) {
  const int rank = t.role == Role::Level        ? 1
                   : t.role == Role::Difference ? 2
                   : t.role == Role::Slope      ? 3
                   : t.role == Role::Initial    ? 4
                                                : 0;
  return (t.variable == Variable::X ? 10 : 0) + rank;
}

bool starts_with(std::string_view text, std::string_view head) {
  return text.empty() || text.substr(0, head.size()) == head;
}

}  // namespace

std::string estimates_csv(const Model& m, const Structure& s, const std::vector<double>& estimates,
                          const std::vector<double>& se) {
  std::string csv = std::string(kEstimatesHead) + "\n";
  for (const Path& p : s.paths) {
    if (p.free < 0) continue;
    const auto k = static_cast<std::size_t>(p.free);
    std::string lhs = r_term(m, p.to, p.to_occasion), op, rhs = r_term(m, p.from, p.from_occasion);
    if (p.kind == Path::kMean) {
      op = "~1";
      rhs.clear();
    } else if (p.kind == Path::kCovariance) {
      op = "~~";
      if (order(p.from) < order(p.to)) std::swap(lhs, rhs);
    } else if (p.to.role == Role::Observed) {
      op = "=~";  // a loading: the level measured by the indicator
      std::swap(lhs, rhs);
    } else {
      op = "~";
    }
    const Parameter& row = s.table[s.rows[k]];
    const std::string label =
        row.r_name + (s.occasions[k] > 0 ? std::to_string(s.occasions[k]) : "");
    const double e = estimates[k], error = se.empty() ? NAN : se[k], z = e / error;
    csv += lhs + "," + op + "," + rhs + ",," + label + "," + number(e) + "," + number(error) + "," +
           number(z) + "," + number(std::erfc(std::fabs(z) / std::sqrt(2.0))) + "\n";
  }
  return csv;
}

std::string measures_csv(const std::vector<std::pair<std::string, double>>& measures) {
  std::string csv = std::string(kMeasuresHead) + "\n";
  for (const auto& [name, value] : measures) csv += name + "," + number(value) + "\n";
  return csv;
}

bool is_estimates_csv(std::string_view start) {
  return starts_with(start, kEstimatesHead);
}

bool is_measures_csv(std::string_view start) {
  return starts_with(start, kMeasuresHead);
}

}  // namespace ldsgen
