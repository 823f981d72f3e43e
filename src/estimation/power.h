// Planning a study: how likely it is to detect an effect the population has, with a given number
// of cases and the missing data the study expects. The population is a model and its values;
// the data it implies are its moments, a missing-data pattern at a time in the shares the design
// gives them, fitted as a sample would be. The noncentrality of a test grows with the cases, so
// it is found once a case and power at any number of cases follows from it.
#ifndef LDSGEN_POWER_H_
#define LDSGEN_POWER_H_

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fit_problem.h"
#include "search.h"

namespace ldsgen {

/// Which measured variables a case has, and the share of the cases that have just those.
using PatternShares = std::map<std::vector<bool>, double>;

/// The missing data a study expects: each value missing at random with probability `rate`, and
/// a share `dropout` of the cases still there lost at each occasion after the first, for good;
/// or, where given, the missing-data patterns of an existing data file in their shares.
struct MissingDesign {
  double rate = 0;
  double dropout = 0;
  PatternShares patterns;
};

/// The shares of the missing-data patterns a design gives the model's measured variables, the
/// cases lacking every value left out (as a fit leaves them out) and the rest's shares summing
/// to 1. Where the design gives too many patterns to weigh, the rarest are left out too, and
/// the share of the cases they hold goes to `left_out`.
PatternShares design_shares(const Model& model, std::int64_t occasions, const MissingDesign& design,
                            double* left_out = nullptr);

/// The shares of the patterns of data already read, by their cases.
PatternShares data_shares(const FitData& data);

/// The population's values of the model's free values: those `given` by name (a label's number,
/// key or R name, as --start and the tables of estimates name them; an R name of a value free at
/// each occasion sets every occasion's), the rest at their defaults (variances 1, loadings 1,
/// means, covariances and other effects 0). Why a name is refused goes to `problem`; the values
/// left at their defaults are named in `defaults`.
std::vector<double> population_values(const Model& model, std::int64_t occasions,
                                      const std::vector<std::pair<std::string, double>>& given,
                                      std::string* problem, std::vector<std::string>* defaults);

/// The free values a name means among the model's (several for an R name of a value free at each
/// occasion); none where it means none.
std::vector<std::size_t> values_named(const Model& model, std::int64_t occasions,
                                      const std::string& name);

/// Why the population's values describe no population (the covariances they imply not positive
/// definite); empty where they do.
std::string population_problem(const Model& model, std::int64_t occasions,
                               const std::vector<double>& values);

/// The data the population implies for `cases` cases in these patterns' shares: each pattern's
/// cases with exactly the population's means and covariances of the variables they have.
std::shared_ptr<const FitData> population_data(const Model& model, std::int64_t occasions,
                                               const std::vector<double>& values,
                                               const PatternShares& shares, double cases);

/// The noncentralities of the tests of the population a case: of the likelihood-ratio test
/// against a restricted model (its `df`), and of each tested value's Wald test. NaN where the
/// restricted model's fit did not converge (`problem` says why) or the information is singular.
struct Noncentrality {
  double lrt = NAN;
  double df = 0;
  std::vector<double> wald;
  std::string problem;
};

/// The likelihood-ratio test of fixing the `tested` free values at 0, and their Wald tests.
Noncentrality tested_noncentrality(const Model& model, std::int64_t occasions,
                                   const std::vector<double>& values, const PatternShares& shares,
                                   const std::vector<std::size_t>& tested,
                                   const SearchOptions& options = {});

/// The likelihood-ratio test of the population's model against a restricted variant of it.
Noncentrality against_noncentrality(const Model& model, std::int64_t occasions,
                                    const std::vector<double>& values, const PatternShares& shares,
                                    const Model& restricted, const SearchOptions& options = {});

/// Numbers drawn at random the same way on every platform, from a seed: a stream a replication,
/// so that a replication's data are the same whichever thread draws them.
class RandomStream {
 public:
  explicit RandomStream(std::uint64_t seed) : state_(seed) {}
  /// Uniform on (0, 1).
  double uniform();
  /// Standard normal.
  double normal();

 private:
  std::uint64_t state_;
};

/// The seed of one replication at one number of cases, from the study's seed.
std::uint64_t replication_seed(std::uint64_t seed, std::int64_t cases, std::int64_t replication);

/// `cases` cases drawn from the population (multivariate normal at its implied moments), each
/// value then missing as the design says, read as a data file's cases are.
std::shared_ptr<const FitData> drawn_data(const Model& model, std::int64_t occasions,
                                          const std::vector<double>& values,
                                          const MissingDesign& design, std::int64_t cases,
                                          RandomStream* random);

/// One replication's fits: the model's, from the population's values, with its standard errors;
/// and its restricted one (the tested values at 0, or the restricted variant).
struct Replication {
  bool converged = false;            // the model's fit converged, with standard errors
  std::vector<double> estimate, se;  // of the tested values
  bool restricted_converged = false;
  double chi_square = NAN;  // the likelihood-ratio test's statistic
};
Replication replicate(const Model& model, std::int64_t occasions, const std::vector<double>& values,
                      const std::shared_ptr<const FitData>& data,
                      const std::vector<std::size_t>& tested, const Model* restricted,
                      const SearchOptions& options = {});

/// The critical value of a chi-square test at level `alpha` with `df` degrees of freedom.
double chi_square_critical(double df, double alpha);

/// The power of a chi-square test at level `alpha` whose noncentrality is `noncentrality`.
double chi_square_power(double noncentrality, double df, double alpha);

/// The smallest number of cases at which a test whose noncentrality is `per_case` a case reaches
/// `target` power; 0 where no number does (no effect to detect).
std::int64_t smallest_cases(double per_case, double df, double alpha, double target);

}  // namespace ldsgen

#endif  // LDSGEN_POWER_H_
