/*
 * Turns a fitted FitProblem into what --fit reports: an estimates table laid out like lavaan's
 * parameterEstimates(), a measures table, and plain-language messages about the data and the
 * estimates. The estimates table walks each group's Structure paths and maps each free path to its
 * model-wide value through FitProblem::place. value_name() names that value from the first group's
 * structure. data_problem() looks only at the cases and counts that FitProblem gathered, while
 * estimate_warnings() rebuilds each group's model matrices from the estimates. The two head
 * constants both write the tables and recognise them again.
 */
#include "fit_report.h"

#include <Eigen/Dense>
#include <cmath>
#include <cstdio>
#include <limits>

#include "model_matrices.h"
#include "words.h"

namespace ldsgen {

// %.10g keeps at most 10 significant digits and switches to an exponent for extreme magnitudes, so
// 32 bytes hold any result; NaN prints as nan.
std::string ten_digits(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

namespace {

// A cell of a table: empty where there is no number.
std::string number(double v) {
  // Blanks NaN and infinities. Without standard errors, z = e / NaN is NaN, so the se, z and p
  // cells all stay empty rather than reading nan.
  return std::isfinite(v) ? ten_digits(v) : "";
}

// A variable as the R script names it: in lower case, an indicator by its letter.
std::string r_term(const Model& m, Term t, std::int64_t occasion) {
  return lower_case(term_name(m, t, occasion) +
                    (t.role == Role::Observed ? indicator_letter(m, t.indicator) : ""));
}

// Where lavaan puts a variable when it lists a covariance: in the order the R script first
// defines them, y's levels, difference scores, slope and initial level, then x's.
int order(Term t) {
  // Other roles rank 0, and x adds 10, so every y term sorts before every x term. For example, y's
  // slope is 3 and x's initial level is 14.
  const int rank = t.role == Role::Level        ? 1
                   : t.role == Role::Difference ? 2
                   : t.role == Role::Slope      ? 3
                   : t.role == Role::Initial    ? 4
                                                : 0;
  return (t.variable == Variable::X ? 10 : 0) + rank;
}

// An empty start counts as a match, so an empty file is taken for either table. A start shorter
// than the head never matches.
bool starts_with(std::string_view text, std::string_view head) {
  return text.empty() || text.substr(0, head.size()) == head;
}

}  // namespace

// local is the value's number among its group's values, looked up in the first group's structure.
// For example, resvar_y at occasion 3 gives resvar_y3. The same value free in the group girls
// gives resvar_y3_girls. Shared values (group -1) get no group suffix.
std::string value_name(const Model& m, const FitProblem& problem, std::size_t k) {
  const Structure& s = problem.groups.front();
  const std::size_t local = problem.local[k];
  const std::int64_t occasion = s.occasions[local];
  std::string name = s.table[s.rows[local]].r_name + (occasion > 0 ? std::to_string(occasion) : "");
  if (problem.group[k] >= 0 && !m.groups.empty())
    name += "_" + m.groups[static_cast<std::size_t>(problem.group[k])].name;
  return name;
}

std::string estimates_csv(const Model& m, const FitProblem& problem,
                          const std::vector<double>& estimates, const std::vector<double>& se) {
  std::string csv = std::string(kEstimatesHead) + "\n";
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const std::string group = m.groups.empty() ? "" : m.groups[g].code;
    for (const Path& p : problem.groups[g].paths) {
      // Fixed paths have no estimate and get no row. A value that several paths share gets one row
      // per path, all with the same label.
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
      // p = erfc(|z|/√2) is the two-sided normal tail area. For example, z = 1.96 gives about
      // 0.05.
      const double e = estimates[k], error = se.empty() ? NAN : se[k], z = e / error;
      csv += lhs + "," + op + "," + rhs + "," + group + "," + value_name(m, problem, k) + "," +
             number(e) + "," + number(error) + "," + number(z) + "," +
             number(std::erfc(std::fabs(z) / std::sqrt(2.0))) + "\n";
    }
  }
  return csv;
}

std::vector<std::string> data_warnings(const Model& m, const FitProblem& problem) {
  std::vector<std::string> warnings;
  std::int64_t lacking = 0;
  // Cases lacking a covariate are counted by each group's Patterns. The empty and ungrouped counts
  // are the problem's own.
  for (const Patterns& d : problem.data) lacking += d.left_out();
  auto cases = [](std::int64_t n) { return std::to_string(n) + (n == 1 ? " case" : " cases"); };
  if (problem.empty > 0)
    warnings.push_back(cases(problem.empty) + " with every value missing left out");
  if (lacking > 0)
    warnings.push_back(cases(lacking) +
                       " lacking a covariate's value left out, as Mplus leaves them");
  if (problem.no_group > 0)
    warnings.push_back(cases(problem.no_group) + " whose " + m.group_column +
                       " is none of the codes given left out");
  // Only models with groups are checked here. A model without groups and without cases is reported
  // by data_problem() instead.
  for (std::size_t g = 0; g < m.groups.size(); ++g)
    if (problem.data[g].cases() == 0)
      warnings.push_back("the group " + m.groups[g].name + " has no cases: its estimates are none");
  return warnings;
}

std::string data_problem(const Model& m, const FitProblem& problem) {
  // Checks run in a fixed order, and only the first failure is returned.
  if (problem.cases() == 0)
    return "there are no cases to fit: none has a value of the model's variables";
  const Structure& s = problem.groups.front();
  const auto covariates = static_cast<std::size_t>(s.covariates);
  // The group column, when there is one, is the last of columns and is not measured, so it is left
  // out of the count.
  const std::size_t measured = problem.columns.size() - (m.groups.empty() ? 0 : 1);
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const std::string in = m.groups.empty() ? "" : " in the group " + m.groups[g].name;
    const Patterns& data = problem.data[g];
    if (data.cases() == 0) continue;  // said among the warnings
    // Each measured column, covariates included, needs two or more observed values in every group
    // that has cases.
    for (std::size_t v = 0; v < measured; ++v)
      if (problem.observed[g][v] < 2)
        return "the column " + problem.columns[v] +
               (problem.observed[g][v] == 0 ? " has no values" + in + ": every case lacks it"
                                            : " has one value" + in + ": it can't vary") +
               ", and such a variable can't be fitted";
    // The unrestricted model, and so any, needs the sample covariance matrix positive
    // definite, which takes more cases than variables.
    const std::int64_t variables = s.measured - s.covariates;
    if (data.cases() <= variables)
      return std::to_string(data.cases()) + (data.cases() == 1 ? " case is" : " cases are") +
             " too few" + in + " to fit " + std::to_string(variables) +
             " variables: their sample covariance matrix is singular unless the cases outnumber "
             "the variables";
    for (std::size_t c = 0; c < covariates; ++c) {
      // Covariates follow the other measured variables, so the c-th covariate sits at measured -
      // covariates + c.
      const std::int64_t at = s.measured - s.covariates + static_cast<std::int64_t>(c);
      const double mean = data.moments(at).first;
      // The variance is judged against the squared mean. With a mean of 1000, anything up to 1e-6
      // fails; near a mean of 0, the bound is 1e-12.
      if (data.covariance(at, at) <= 1e-12 * std::max(1.0, mean * mean))
        return "the covariate " + problem.columns[static_cast<std::size_t>(at)] + " does not vary" +
               in + ": the model's change can't be conditioned on it";
    }
  }
  // Squares of 1e150 reach 1e300, close to the largest double (about 1.8e308), so sums of them can
  // overflow.
  if (problem.largest >= 1e150)
    return "a value of " + ten_digits(problem.largest) +
           " is too large to fit: the sums of squares the fit takes exceed the numbers it "
           "holds; give the data in larger units";
  return "";
}

std::vector<std::string> estimate_warnings(const Model& m, const FitProblem& problem,
                                           const std::vector<double>& estimates) {
  std::vector<std::string> warnings;
  const Structure& s = problem.groups.front();
  bool latent_below = false;
  for (std::size_t k = 0; k < estimates.size(); ++k) {
    const Parameter& p = s.table[s.rows[problem.local[k]]];
    if (p.kind == ParameterKind::Variance && estimates[k] < 0) {
      warnings.push_back(value_name(m, problem, k) + ", " + p.meaning + ", is below 0 (" +
                         number(estimates[k]) + "): the model does not describe these data");
      // A negative latent variance already means the latent covariance is not positive definite,
      // so the eigenvalue check below is skipped for every group.
      latent_below = latent_below || p.to.role != Role::Observed;
    }
  }
  // As lavaan checks: without a latent variance below 0, whether the latent variables'
  // implied covariance matrix has an eigenvalue below 0 (beyond rounding, which grows with
  // its largest), as a correlation beyond 1 gives.
  for (std::size_t g = 0; g < problem.groups.size() && !latent_below; ++g) {
    const Structure& own = problem.groups[g];
    // The latent variables follow the measured ones in the implied covariance, so their block is
    // its bottom-right corner.
    const Eigen::Index latent = own.variables - own.measured;
    const Eigen::MatrixXd cov = model_matrices(own, group_values(problem, g, estimates))
                                    .covariance.bottomRightCorner(latent, latent);
    const Eigen::VectorXd values =
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(cov).eigenvalues();
    // eps^0.75 is about 1.8e-12, scaled by the largest absolute eigenvalue. With a largest
    // eigenvalue of 1e4, eigenvalues down to about -1.8e-8 count as rounding.
    const double rounding = std::pow(std::numeric_limits<double>::epsilon(), 0.75) *
                            std::max(1.0, values.cwiseAbs().maxCoeff());
    if (values.minCoeff() < -rounding)
      warnings.push_back(
          "the covariance matrix of the latent variables is not positive definite" +
          (m.groups.empty() ? std::string() : " in the group " + m.groups[g].name) +
          ": some correlation of the initial levels and slopes is beyond -1 or 1, so the "
          "estimates are not admissible and the model does not describe these data");
  }
  return warnings;
}

std::string measures_csv(const std::vector<std::pair<std::string, double>>& measures) {
  std::string csv = std::string(kMeasuresHead) + "\n";
  // Names are written unquoted, and a non-finite value leaves its cell empty.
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
