// The model as matrices, for the implied moments and the fit's gradient alike: the regressions
// and loadings A, the covariances S and the means m its paths give at some values. Eigen's
// types stand only in the model library's own files, which is why this header is apart.
#ifndef LDSGEN_MODEL_MATRICES_H_
#define LDSGEN_MODEL_MATRICES_H_

#include <Eigen/Dense>
#include <cstdint>
#include <vector>

#include "moments.h"

namespace ldsgen {

struct ModelMatrices {
  Eigen::MatrixXd total;       // B = (I - A)^-1: each variable's total effect on each
  Eigen::MatrixXd covariance;  // B S B', of every variable, measured and latent
  Eigen::VectorXd mean;        // B m
};

ModelMatrices model_matrices(const Structure& structure, const std::vector<double>& values);

/// The measured variables' means and covariances, as implied_matrices() lays them out.
std::vector<double> measured_moments(const ModelMatrices& matrices, std::int64_t measured);

}  // namespace ldsgen

#endif  // LDSGEN_MODEL_MATRICES_H_
