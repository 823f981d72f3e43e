#include "search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ldsgen::testing {
namespace {

using Vector = std::vector<double>;

// An objective made of two functions, counting its own calls to hold the summary's counts to.
class Function : public Objective {
 public:
  Function(std::function<double(const Vector&)> f, std::function<Vector(const Vector&)> g)
      : f_(std::move(f)), g_(std::move(g)) {}
  double value(const Vector& x) const override {
    ++values;
    return f_(x);
  }
  Vector gradient(const Vector& x) const override {
    ++gradients;
    return g_(x);
  }
  mutable int values = 0, gradients = 0;

 private:
  std::function<double(const Vector&)> f_;
  std::function<Vector(const Vector&)> g_;
};

Function rosenbrock() {
  return Function(
      [](const Vector& x) { return 100 * std::pow(x[1] - x[0] * x[0], 2) + std::pow(1 - x[0], 2); },
      [](const Vector& x) {
        return Vector{-400 * x[0] * (x[1] - x[0] * x[0]) - 2 * (1 - x[0]),
                      200 * (x[1] - x[0] * x[0])};
      });
}

// Of different curvatures along each axis, about (1, -2, 3).
Function quadratic() {
  return Function(
      [](const Vector& x) {
        return 0.5 * std::pow(x[0] - 1, 2) + 5 * std::pow(x[1] + 2, 2) +
               0.05 * std::pow(x[2] - 3, 2);
      },
      [](const Vector& x) {
        return Vector{x[0] - 1, 10 * (x[1] + 2), 0.1 * (x[2] - 3)};
      });
}

// Of no values at all.
Function nothing() {
  return Function([](const Vector&) { return 0.0; }, [](const Vector&) { return Vector(); });
}

// A gradient of the wrong sign: every direction it gives climbs.
Function uphill() {
  return Function([](const Vector& x) { return x[0] * x[0]; },
                  [](const Vector& x) { return Vector{-2 * x[0]}; });
}

// Off by 1e-7 at its minimum: no step lowers it, and the gradient there is as near 0 as a
// value's last digits let one tell.
Function nearly_flat() {
  return Function([](const Vector& x) { return x[0] * x[0]; },
                  [](const Vector& x) { return Vector{2 * x[0] + 1e-7}; });
}

// Off by 2e-5 at its minimum, too much to tell at 0, not at 1e8, whose last digits are uncertain
// by more than the fall a Newton step would find.
Function far_from_zero(double at) {
  return Function([at](const Vector& x) { return at + x[0] * x[0]; },
                  [](const Vector& x) { return Vector{2 * x[0] + 2e-5}; });
}

// Defined only for a positive x.
Function logarithm() {
  return Function(
      [](const Vector& x) {
        return x[0] > 0 ? x[0] - std::log(x[0]) : std::numeric_limits<double>::infinity();
      },
      [](const Vector& x) { return Vector{1 - 1 / x[0]}; });
}

TEST(Search, StopsForItsReasonAndSaysWhy) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  int asked = 0;
  const SearchOptions usual;
  SearchOptions three;
  three.max_iterations = 3;
  SearchOptions stopped;
  stopped.stop = [&asked] { return ++asked == 5; };
  struct Case {
    const char* name;
    Function objective;
    Vector start;
    SearchOptions options;
    SearchSummary::StopReason reason;
    Vector end;      // NaN: anywhere
    int iterations;  // -1: any count
    const char* message;
  } cases[] = {
      // clang-format off
      {"rosenbrock", rosenbrock(), {-1.2, 1}, usual, SearchSummary::kConverged, {1, 1}, -1,
       "the search converged: its gradient (largest "},
      {"quadratic", quadratic(), {0, 0, 0}, usual, SearchSummary::kConverged, {1, -2, 3}, -1,
       "the search converged: its gradient (largest "},
      {"logarithm", logarithm(), {4}, usual, SearchSummary::kConverged, {1}, -1,
       "the search converged: its gradient (largest "},
      {"no values", nothing(), {}, usual, SearchSummary::kConverged, {}, 0,
       "the search converged: its gradient (largest 0.0e+00) is near 0"},
      {"nearly flat", nearly_flat(), {0}, usual, SearchSummary::kNoStepAtMaximum, {0}, 0,
       "the search converged: no step lowered the objective further, and what is left to gain "
       "is within the precision of its value (the gradient's largest entry is 1.0e-07)"},
      {"far from zero", far_from_zero(1e8), {0}, usual, SearchSummary::kNoStepAtMaximum, {0}, 0,
       "the search converged: no step lowered"},
      {"near zero", far_from_zero(0), {0}, usual, SearchSummary::kStalled, {0}, 0,
       "the search stalled: no step lowered the objective, though its gradient (largest "
       "2.0e-05) is not yet near 0"},
      {"uphill", uphill(), {1}, usual, SearchSummary::kStalled, {1}, 0,
       "the search stalled: no step lowered the objective, though its gradient (largest "
       "2.0e+00) is not yet near 0"},
      {"not finite", logarithm(), {-1}, usual, SearchSummary::kNotFiniteStart, {-1}, 0,
       "the objective is not finite at the start"},
      {"three iterations", rosenbrock(), {-1.2, 1}, three, SearchSummary::kIterationLimit,
       {nan, nan}, 3, "the search reached its limit of 3 iterations"},
      {"stopped", rosenbrock(), {-1.2, 1}, stopped, SearchSummary::kStopped, {nan, nan}, 4,
       "the search was stopped"},
      // clang-format on
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vector x = c.start;
    const SearchSummary s = minimize(c.objective, &x, c.options);
    EXPECT_EQ(s.reason, c.reason);
    EXPECT_EQ(s.converged(),
              c.reason == SearchSummary::kConverged || c.reason == SearchSummary::kNoStepAtMaximum);
    EXPECT_EQ(s.message().rfind(c.message, 0), 0u) << s.message();
    ASSERT_EQ(x.size(), c.end.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (!std::isnan(c.end[i])) {
        EXPECT_NEAR(x[i], c.end[i], 1e-6) << i;
      }
    }
    if (c.iterations >= 0) {
      EXPECT_EQ(s.iterations, c.iterations);
    }
    EXPECT_LE(s.iterations, c.options.max_iterations);
    EXPECT_EQ(s.value_evaluations, c.objective.values);
    EXPECT_EQ(s.gradient_evaluations, c.objective.gradients);
    // A gradient at every point a step reached, and at the start where it is finite.
    if (c.reason != SearchSummary::kNotFiniteStart) {
      EXPECT_EQ(s.final_value, c.objective.value(x));
      EXPECT_GT(s.gradient_evaluations, 0);
      EXPECT_EQ(s.gradient_evaluations, s.iterations + 1);
    } else {
      EXPECT_EQ(s.gradient_evaluations, 0);
      EXPECT_TRUE(std::isnan(s.largest_gradient));
    }
  }
  EXPECT_EQ(asked, 5);
}

// Rosenbrock's valley takes a sane number of steps, each backed off only as far as it must be.
TEST(Search, RosenbrocksValleyTakesTensOfIterations) {
  Function f = rosenbrock();
  Vector x = {-1.2, 1};
  const SearchSummary s = minimize(f, &x);
  EXPECT_EQ(s.reason, SearchSummary::kConverged);
  EXPECT_GT(s.iterations, 10);
  EXPECT_LT(s.iterations, 100);
  EXPECT_LT(s.largest_gradient, 1e-9);
  EXPECT_LT(s.final_value, 1e-12);
}

}  // namespace
}  // namespace ldsgen::testing
