#include "moments.h"

#include <gtest/gtest.h>

#include "model_checks.h"
#include "test_support.h"

namespace ldsgen::testing {
namespace {

// The rule found by hand for residuals held equal, which lavaan confirms variant by variant: a
// level that never changes can't drive a change that has a slope; two slopes need 3 occasions,
// one slope 3 unless it is constant change driven by the other level alone, no slope 2.
std::optional<std::int64_t> rule(const Model& m) {
  const bool bi = m.kind == ModelKind::Bivariate;
  for (bool x : {false, true})
    if (m.coupled_into(x) && !m.differences(!x) && m.slope(x)) return std::nullopt;
  const int slopes = m.slope(false) + (bi && m.slope(true));
  if (slopes == 0) return 2;
  if (bi && slopes == 1) {
    const bool x = m.slope(true);
    if (m.change(x) == Change::Constant && !m.coupled_into(x) && m.coupled_into(!x)) return 2;
  }
  return 3;
}

TEST(Moments, IdentificationFollowsTheRuleForEveryVariant) {
  for (const Model& m : variants(false)) {
    SCOPED_TRACE(describe(m));
    EXPECT_EQ(identified_from(m), rule(m));
  }
}

// The univariate dual model at 2 occasions, worked out by hand: y1 = y0 + e1 and
// y2 = (1 + beta) y0 + sy + e2.
TEST(Moments, ImpliedMomentsOfASmallModel) {
  const Structure s(Model(), 2);
  // mean-y0 mean-sy beta-y var-y0 var-sy cov-y0-sy resvar_y
  const double m0 = 10, ms = 2, b = -0.2, v0 = 4, vs = 1, c = 0.6, e = 0.5;
  const std::vector<double> moments = implied_moments(s, {m0, ms, b, v0, vs, c, e});
  const std::vector<double> expected = {m0, (1 + b) * m0 + ms, v0 + e, (1 + b) * v0 + c,
                                        (1 + b) * (1 + b) * v0 + 2 * (1 + b) * c + vs + e};
  ASSERT_EQ(moments.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(moments[k], expected[k], 1e-12);
}

// Residual variances free at each occasion: as many parameters as moments at 3 occasions for the
// dual model, and yet identified there, as lavaan's Jacobian finds too.
TEST(Moments, FreeResidualsAtTheFewestOccasions) {
  const struct {
    Change change;
    std::int64_t from;
  } cases[] = {
      {Change::Dual, 3}, {Change::Proportional, 2}, {Change::Constant, 3}, {Change::None, 2}};
  for (const auto& c : cases) {
    Model m;
    m.y_change = c.change;
    m.residuals = Residuals::Free;
    SCOPED_TRACE(describe(m));
    EXPECT_EQ(identified_from(m), c.from);
  }
}

}  // namespace
}  // namespace ldsgen::testing
