#include "moments.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "model_checks.h"
#include "model_matrices.h"
#include "mplus_statements.h"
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

// Several indicators: a level measured by more than one variable is found at fewer occasions
// where its change has a slope, as lavaan's Jacobian says (tests/sem/variants.R).
TEST(Moments, IndicatorsIdentifyAtTheOccasionsLavaanFinds) {
  const struct {
    const char *model, *change, *invariance;
    std::int64_t fewest;
  } cases[] = {{"uni", "dual", "strong", 3},     {"uni", "proportional", "weak", 2},
               {"uni", "constant", "strong", 2}, {"bi", "dual", "weak", 3},
               {"bi", "constant", "strong", 3},  {"bi", "none", "strong", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.change + " " + c.invariance);
    const Model m =
        with_options({{"change", c.change}, {"indicators", "2"}, {"invariance", c.invariance}},
                     std::string(c.model) == "bi" ? ModelKind::Bivariate : ModelKind::Univariate);
    EXPECT_EQ(identified_from(m), c.fewest);
  }
}

TEST(Moments, IdentificationFollowsTheRuleForEveryVariant) {
  for (const Model& m : variants(false)) {
    SCOPED_TRACE(describe(m));
    EXPECT_EQ(identified_from(m), rule(m));
  }
}

// The script's statements, as the path diagram reads them.
class Statements : public StatementReader {
 public:
  const std::vector<Path>& paths() const { return paths_; }
};

// An indicator past the first carries its letter: oy1b.
std::string node(char role, char var, std::int64_t occasion, int indicator) {
  return std::string(1, role) + var + std::to_string(occasion) +
         (indicator > 0 ? std::string(1, static_cast<char>('a' + indicator)) : "");
}
std::string node(Term t, std::int64_t occasion) {
  return node("oldis"[static_cast<int>(t.role)], t.variable == Variable::X ? 'x' : 'y', occasion,
              t.indicator);
}
// A path by its kind and ends (a covariance's in either order) and its value, if fixed.
std::string key(char kind, std::string to, std::string from, const std::string& value) {
  if (kind == 'c' && from < to) std::swap(to, from);
  return std::string(1, kind) + " " + to + " " + from + " " + value;
}

// The paths whose values the moments are computed from are the script's, one for one: every
// statement but those fixing a value at 0, and the covariances Mplus frees by default among the
// initial levels and slopes; the free ones held equal in the script (by a label) and only they
// are one free value.
TEST(Moments, TheStructureIsTheScripts) {
  for (const Model& m : variants()) {
    for (std::int64_t n : {1, 2, 4}) {
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      Statements read;
      read.text(script_of(m, n));
      read.end();
      std::map<std::string, std::string> script;  // path -> its label, or itself when free
      std::set<std::string> factors;
      for (const auto& p : read.paths()) {
        // The covariates are taken as given: the structure leaves their effects out.
        if (p.from.role == 'c' ||
            (p.param.fixed && p.param.value.find_first_of("123456789") == std::string::npos))
          continue;
        const std::string to = node(p.to.role, p.to.var, p.to.occasion, p.to.indicator),
                          from = node(p.from.role, p.from.var, p.from.occasion, p.from.indicator);
        const char kind = p.kind == StatementReader::Path::kMean ? 'm'
                          : p.kind == StatementReader::Path::kCovariance ||
                                  p.kind == StatementReader::Path::kVariance
                              ? 'c'
                              : 'r';
        const std::string k = key(kind, to, from, p.param.fixed ? p.param.value.substr(0, 1) : "");
        script[k] = p.param.fixed ? "" : p.param.label.empty() ? k : p.param.label;
        if (kind == 'm' && (p.to.role == 'i' || p.to.role == 's')) factors.insert(to);
      }
      for (const std::string& a : factors)
        for (const std::string& b : factors)
          if (a < b) script[key('c', a, b, "")] = key('c', a, b, "");
      const Structure s(m, n);
      std::map<std::string, std::string> structure;
      for (const Path& p : s.paths) {
        const char kind = "rcm"[p.kind];
        const std::string to = node(p.to, p.to_occasion), from = node(p.from, p.from_occasion);
        const std::string k = key(kind, to, kind == 'm' ? to : from,
                                  p.free < 0 ? std::to_string(static_cast<int>(p.fixed)) : "");
        structure[k] = p.free < 0 ? "" : std::to_string(p.free);
      }
      std::set<std::string> a, b;
      for (const auto& [k, group] : script) a.insert(k);
      for (const auto& [k, group] : structure) b.insert(k);
      ASSERT_EQ(a, b);
      // The same paths share a free value in both.
      for (const auto& [k, group] : script) {
        for (const auto& [l, other] : script) {
          if (!group.empty() && !other.empty()) {
            EXPECT_EQ(group == other, structure[k] == structure[l]) << k << " and " << l;
          }
        }
      }
    }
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

// The model's matrices worked out a variable at a time from its causes are (I - A)^-1 and
// (I - A)^-1 S (I - A)^-T in full, for every variant, with covariates and several indicators;
// and a model whose paths went round would still be worked out, in full.
TEST(Moments, MatricesFromEachVariablesCausesAreTheWholeInverse) {
  auto whole = [](const Structure& s, const std::vector<double>& values) {
    const auto count = static_cast<Eigen::Index>(s.variables);
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(count, count), sym = a;
    Eigen::VectorXd mean = Eigen::VectorXd::Zero(count);
    for (const Path& p : s.paths) {
      const double v = p.free < 0 ? p.fixed : values[static_cast<std::size_t>(p.free)];
      if (p.kind == Path::kRegression) a(p.to_index, p.from_index) = v;
      if (p.kind == Path::kCovariance)
        sym(p.to_index, p.from_index) = sym(p.from_index, p.to_index) = v;
      if (p.kind == Path::kMean) mean(p.to_index) = v;
    }
    ModelMatrices m;
    m.total = (Eigen::MatrixXd::Identity(count, count) - a).inverse();
    m.covariance = m.total * sym * m.total.transpose();
    m.mean = m.total * mean;
    return m;
  };
  auto same = [](const ModelMatrices& got, const ModelMatrices& want) {
    const double scale = 1 + want.covariance.cwiseAbs().maxCoeff();
    EXPECT_LT((got.total - want.total).cwiseAbs().maxCoeff(), 1e-12);
    EXPECT_LT((got.covariance - want.covariance).cwiseAbs().maxCoeff(), 1e-12 * scale);
    EXPECT_LT((got.mean - want.mean).cwiseAbs().maxCoeff(), 1e-12 * scale);
  };
  std::vector<Model> models = variants();
  Model covariates, indicators;
  covariates.covariates = {"age", "sex"};
  indicators.indicators = 3;
  models.push_back(covariates);
  models.push_back(indicators);
  for (const Model& m : models) {
    for (std::int64_t n : {2, 5}) {
      SCOPED_TRACE(describe(m) + " " + std::to_string(n));
      const Structure s(m, n, true);
      ASSERT_EQ(s.order.size(), static_cast<std::size_t>(s.variables));
      const std::vector<double> values = typical_values(s);
      same(model_matrices(s, values), whole(s, values));
    }
  }
  // The first occasion's score feeding back into the initial level it measures.
  Structure round(Model(), 3);
  Path back = round.paths.front();
  std::swap(back.to, back.from);
  std::swap(back.to_index, back.from_index);
  std::swap(back.to_occasion, back.from_occasion);
  back.fixed = 0.3;
  round.paths.push_back(back);
  round.order = causal_order(round.paths, round.variables);
  EXPECT_TRUE(round.order.empty());
  const std::vector<double> values = typical_values(round);
  same(model_matrices(round, values), whole(round, values));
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
