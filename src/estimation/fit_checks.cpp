/*
 * Checks what a fit is given and what it returns, and names its free values for the messages.
 * data_warnings reports the cases left out. data_problem gives the first reason, group by group,
 * that the data can't be fitted, and checks the largest value last. estimate_warnings reports
 * variances below 0. Only where none of those is a latent variable's does it also test each
 * group's implied latent covariance matrix. value_name reads the first group's structure through
 * problem.local and problem.group, as the other functions do.
 */
#include "fit_checks.h"

#include <Eigen/Dense>
#include <cmath>
#include <limits>

#include "formats.h"
#include "model_matrices.h"

namespace ldsgen {

namespace {

// A number as a message gives it: empty where there is none.
std::string number(double v) {
  // A non-finite value gives an empty string, so a message shows nothing in its place.
  return std::isfinite(v) ? ten_digits(v) : "";
}

}  // namespace

std::string value_name(const Model& m, const FitProblem& problem, std::size_t k) {
  const Structure& s = problem.groups.front();
  // local indexes the rows of the first group's structure, which every group shares.
  const std::size_t local = problem.local[k];
  const std::int64_t occasion = s.occasions[local];
  std::string name = s.table[s.rows[local]].r_name + (occasion > 0 ? std::to_string(occasion) : "");
  // group[k] is -1 for a value held equal across the groups; such a value gets no group suffix.
  if (problem.group[k] >= 0 && !m.groups.empty())
    name += "_" + m.groups[static_cast<std::size_t>(problem.group[k])].name;
  return name;
}

std::vector<std::string> data_warnings(const Model& m, const FitProblem& problem) {
  std::vector<std::string> warnings;
  std::int64_t lacking = 0;
  // Each group's left_out() counts its cases lacking a covariate's value; wholly empty and
  // ungrouped cases are counted apart, on problem.data.
  for (const Patterns& d : problem.data->groups) lacking += d.left_out();
  auto cases = [](std::int64_t n) { return std::to_string(n) + (n == 1 ? " case" : " cases"); };
  if (problem.data->empty > 0)
    warnings.push_back(cases(problem.data->empty) + " with every value missing left out");
  if (lacking > 0)
    warnings.push_back(cases(lacking) +
                       " lacking a covariate's value left out, as Mplus leaves them");
  if (problem.data->no_group > 0)
    warnings.push_back(cases(problem.data->no_group) + " whose " + m.group_column +
                       " is none of the codes given left out");
  for (std::size_t g = 0; g < m.groups.size(); ++g)
    if (problem.patterns(g).cases() == 0)
      warnings.push_back("the group " + m.groups[g].name + " has no cases: its estimates are none");
  return warnings;
}

std::string data_problem(const Model& m, const FitProblem& problem) {
  if (problem.cases() == 0)
    return "there are no cases to fit: none has a value of the model's variables";
  const Structure& s = problem.groups.front();
  const auto covariates = static_cast<std::size_t>(s.covariates);
  // With groups, the group code is the last column and is not a variable to check.
  const std::size_t measured = problem.data->columns.size() - (m.groups.empty() ? 0 : 1);
  for (std::size_t g = 0; g < problem.groups.size(); ++g) {
    const std::string in = m.groups.empty() ? "" : " in the group " + m.groups[g].name;
    const Patterns& data = problem.patterns(g);
    // A group without cases is skipped here; data_warnings already reports it.
    if (data.cases() == 0) continue;  // said among the warnings
    for (std::size_t v = 0; v < measured; ++v)
      if (problem.data->observed[g][v] < 2)
        return "the column " + problem.data->columns[v] +
               (problem.data->observed[g][v] == 0 ? " has no values" + in + ": every case lacks it"
                                                  : " has one value" + in + ": it can't vary") +
               ", and such a variable can't be fitted";
    // The unrestricted model, and so any, needs the sample covariance matrix positive
    // definite, which takes more cases than variables.
    const std::int64_t variables = s.measured - s.covariates;
    // For example, 5 non-covariate variables need at least 6 cases, so 5 cases are refused.
    if (data.cases() <= variables)
      return std::to_string(data.cases()) + (data.cases() == 1 ? " case is" : " cases are") +
             " too few" + in + " to fit " + std::to_string(variables) +
             " variables: their sample covariance matrix is singular unless the cases outnumber "
             "the variables";
    for (std::size_t c = 0; c < covariates; ++c) {
      // The covariates sit last among the measured variables, after the outcomes.
      const std::int64_t at = s.measured - s.covariates + static_cast<std::int64_t>(c);
      const double mean = data.moments(at).first;
      // The variance is judged against the squared mean, with a floor of 1: with a mean of 100, a
      // variance at or below 1e-8 counts as constant.
      if (data.covariance(at, at) <= 1e-12 * std::max(1.0, mean * mean))
        return "the covariate " + problem.data->columns[static_cast<std::size_t>(at)] +
               " does not vary" + in + ": the model's change can't be conditioned on it";
    }
  }
  // largest holds only the values of cases the patterns took.
  if (problem.data->largest >= 1e150)
    return "a value of " + ten_digits(problem.data->largest) +
           " is too large to fit: the sums of squares the fit takes exceed the numbers it "
           "holds; give the data in larger units";
  return "";
}

std::vector<std::string> estimate_warnings(const Model& m, const FitProblem& problem,
                                           const std::vector<double>& estimates) {
  std::vector<std::string> warnings;
  const Structure& s = problem.groups.front();
  // Set by a negative variance of any non-observed variable; the eigenvalue check is then skipped,
  // since that warning already covers it.
  bool latent_below = false;
  for (std::size_t k = 0; k < estimates.size(); ++k) {
    const Parameter& p = s.table[s.rows[problem.local[k]]];
    if (p.kind == ParameterKind::Variance && estimates[k] < 0) {
      warnings.push_back(value_name(m, problem, k) + ", " + p.meaning + ", is below 0 (" +
                         number(estimates[k]) + "): the model does not describe these data");
      latent_below = latent_below || p.to.role != Role::Observed;
    }
  }
  // As lavaan checks: without a latent variance below 0, whether the latent variables'
  // implied covariance matrix has an eigenvalue below 0 (beyond rounding, which grows with
  // its largest), as a correlation beyond 1 gives.
  for (std::size_t g = 0; g < problem.groups.size() && !latent_below; ++g) {
    const Structure& own = problem.groups[g];
    // The latent variables follow the measured ones, so their block is the bottom-right corner of
    // the implied covariance.
    const Eigen::Index latent = own.variables - own.measured;
    const Eigen::MatrixXd cov = model_matrices(own, group_values(problem, g, estimates))
                                    .covariance.bottomRightCorner(latent, latent);
    const Eigen::VectorXd values =
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(cov).eigenvalues();
    // The tolerance is epsilon to the power 0.75, about 1.8e-12, times the larger of 1 and the
    // largest absolute eigenvalue.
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

}  // namespace ldsgen
