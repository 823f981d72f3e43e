#include "search.h"

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace ldsgen {

namespace {

// The gradient's largest absolute value; 0 of no values at all, where there is nothing to move.
double largest(const Eigen::VectorXd& g) {
  return g.size() == 0 ? 0.0 : g.cwiseAbs().maxCoeff();
}

std::string scientific(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1e", v);
  return text;
}

}  // namespace

std::string SearchSummary::message() const {
  switch (reason) {
    case kConverged:
      return "the search converged: its gradient (largest " + scientific(largest_gradient) +
             ") is near 0";
    case kNoStepAtMaximum:
      return "the search converged: no step lowered the objective further, and what is left to "
             "gain is within the precision of its value (the gradient's largest entry is " +
             scientific(largest_gradient) + ")";
    case kStalled:
      return "the search stalled: no step lowered the objective, though its gradient (largest " +
             scientific(largest_gradient) + ") is not yet near 0";
    case kIterationLimit:
      return "the search reached its limit of " + std::to_string(iterations) + " iterations";
    case kStopped:
      return "the search was stopped";
    case kNotFiniteStart:
      break;
  }
  return "the objective is not finite at the start";
}

SearchSummary minimize(const Objective& objective, std::vector<double>* x,
                       const SearchOptions& options) {
  const auto n = static_cast<Eigen::Index>(x->size());
  SearchSummary r;
  auto f = [&](const std::vector<double>& z) {
    ++r.value_evaluations;
    return objective.value(z);
  };
  auto slope = [&](const std::vector<double>& z) {
    ++r.gradient_evaluations;
    const std::vector<double> d = objective.gradient(z);
    Eigen::VectorXd g(n);
    for (Eigen::Index i = 0; i < n; ++i) g(i) = d[static_cast<std::size_t>(i)];
    return g;
  };
  double fx = f(*x);
  r.final_value = fx;
  r.largest_gradient = std::numeric_limits<double>::quiet_NaN();
  r.reason = SearchSummary::kNotFiniteStart;
  if (!std::isfinite(fx)) return r;
  Eigen::VectorXd g = slope(*x);
  Eigen::MatrixXd inverse = Eigen::MatrixXd::Identity(n, n);  // of the Hessian, by BFGS
  r.reason = SearchSummary::kIterationLimit;
  for (r.iterations = 0; r.iterations < options.max_iterations; ++r.iterations) {
    if (largest(g) < options.gradient_tolerance) {
      r.reason = SearchSummary::kConverged;
      break;
    }
    if (options.stop && options.stop()) {
      r.reason = SearchSummary::kStopped;
      break;
    }
    // Downhill: the curvature is updated only where it stays positive definite.
    const Eigen::VectorXd direction = -inverse * g;
    // Back from a whole step until the objective falls enough.
    double step = 1, next = 0;
    std::vector<double> y(*x);
    for (int tries = 0; tries < options.line_search_halvings; ++tries, step /= 2) {
      for (Eigen::Index i = 0; i < n; ++i)
        y[static_cast<std::size_t>(i)] = (*x)[static_cast<std::size_t>(i)] + step * direction(i);
      next = f(y);
      if (next <= fx + options.armijo * step * direction.dot(g)) break;
    }
    if (!(next < fx)) {
      // No step lowers it: at the precision of the numbers, this is the minimum if the
      // gradient is small there, or if the fall a Newton step would still find is, relative to
      // the objective (whose last digits a value far from zero leaves uncertain).
      const bool at_minimum =
          largest(g) < options.stall_gradient_tolerance ||
          g.dot(inverse * g) < options.stall_relative_rise * std::max(1.0, std::fabs(fx));
      r.reason = at_minimum ? SearchSummary::kNoStepAtMaximum : SearchSummary::kStalled;
      break;
    }
    const Eigen::VectorXd g_next = slope(y);
    const Eigen::VectorXd sk = step * direction, yk = g_next - g;
    const double sy = sk.dot(yk);
    if (sy > options.curvature_floor) {
      const Eigen::MatrixXd i_n = Eigen::MatrixXd::Identity(n, n);
      const Eigen::MatrixXd rho = i_n - sk * yk.transpose() / sy;
      inverse = rho * inverse * rho.transpose() + sk * sk.transpose() / sy;
    }
    *x = y;
    fx = next;
    g = g_next;
  }
  r.final_value = fx;
  r.largest_gradient = largest(g);
  return r;
}

}  // namespace ldsgen
