#include "statements.h"

#include <cmath>

#include "fit_checks.h"
#include "words.h"

namespace ldsgen {

namespace {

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

}  // namespace

std::vector<StatementRow> statement_rows(const Model& m, const FitProblem& problem,
                                         const std::vector<double>& estimates,
                                         const std::vector<double>& se) {
  std::vector<StatementRow> rows;
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const std::string group = m.groups.empty() ? "" : m.groups[g].code;
    for (const Path& p : problem.groups[g].paths) {
      if (p.free < 0) continue;
      const std::size_t k = problem.place[g][static_cast<std::size_t>(p.free)];
      std::string lhs = r_term(m, p.to, p.to_occasion), op,
                  rhs = r_term(m, p.from, p.from_occasion);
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
      StatementRow row{
          lhs, op, rhs, group, value_name(m, problem, k), estimates[k], se.empty() ? NAN : se[k],
          k};
      rows.push_back(row);
    }
  }
  return rows;
}

}  // namespace ldsgen
