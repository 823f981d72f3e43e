// The means and covariances of the measured variables that a model implies for given values of
// its free parameters, and whether the data's means and covariances determine those values
// (identification). The model is taken as its scripts state it: every path, fixed or free.
#ifndef LDSGEN_MOMENTS_H_
#define LDSGEN_MOMENTS_H_

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "model.h"
#include "parameters.h"

namespace ldsgen {

/// One arrow of the model: a regression or loading (`to` on `from`), a variance or covariance,
/// or a mean (of `to`). Its value is fixed, or the free parameter `free` (an index into the
/// model's free values).
struct Path {
  enum Kind { kRegression, kCovariance, kMean } kind;
  Term to, from;
  std::int64_t to_occasion, from_occasion;  // 0 for an initial level or a slope
  double fixed;
  int free;  // -1: fixed
  /// The places of `to` and `from` among the model's variables, the measured ones first.
  std::int64_t to_index = 0, from_index = 0;
};

/// The model at a count of occasions, every path of it, and its free values in the order of
/// its parameter table (a row free at each occasion once an occasion). The covariates are left
/// aside (their effects are identified whenever the rest is) unless `covariates` asks for them:
/// then they are measured after the rest, their effects free, their means and covariances fixed
/// (at 0 until the data give them).
struct Structure {
  Structure(const Model& model, std::int64_t occasions, bool covariates = false);
  std::vector<Parameter> table;
  /// Each free value's row of the table, and its occasion (0 where it is one for all).
  std::vector<std::size_t> rows;
  std::vector<std::int64_t> occasions;
  std::vector<Path> paths;
  std::int64_t measured = 0;    // y1 ... yN, then x1 ... xN, then the covariates
  std::int64_t covariates = 0;  // the last of the measured ones
  std::int64_t variables = 0;   // measured and latent
  std::int64_t levels = 0;      // latent levels of each variable, phantoms included
  /// The variables in an order where each comes after every variable with a regression path
  /// into it; empty where the paths go round.
  std::vector<std::int64_t> order;
};

/// The variables of these paths (`variables` of them) in an order where each comes after every
/// variable with a regression path into it; empty where the paths go round.
std::vector<std::int64_t> causal_order(const std::vector<Path>& paths, std::int64_t variables);

/// The implied means of the measured variables, then the lower triangle of their covariance
/// matrix column by column, for these free values.
std::vector<double> implied_moments(const Structure& structure, const std::vector<double>& values);

/// The implied means and covariance matrix of the measured variables, in the structure's order,
/// the mean's entries first then the matrix row by row (measured + measured^2 numbers).
std::vector<double> implied_matrices(const Structure& structure, const std::vector<double>& values);

/// The names of the measured variables in the structure's order: y1, x3, y2b.
std::vector<std::string> measured_names(const Model& model, const Structure& structure);

/// Free values an analysis might find, for checks: means near 2, variances near 1, small
/// changes; drawn the same way every time.
std::vector<double> typical_values(const Structure& structure);

/// Whether the means and covariances fix every free value: the rank of the Jacobian of the
/// implied moments at typical values equals the number of free values.
bool identified(const Model& model, std::int64_t occasions);

/// The eigenvalues of a `size` by `size` matrix given row by row, in no set order.
std::vector<std::complex<double>> eigenvalues(const std::vector<double>& rows, std::size_t size);

}  // namespace ldsgen

#endif  // LDSGEN_MOMENTS_H_
