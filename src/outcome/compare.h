// A comparison of the family's variants: every combination of the values of the named model
// options (the rest as given), fitted to one data file read once, on threads, each exactly as a
// fit of it alone; their measures side by side, the differences in AIC and BIC from the best and
// their weights, and the likelihood-ratio tests between the variants nested in one another.
#ifndef LDSGEN_COMPARE_H_
#define LDSGEN_COMPARE_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit_run.h"
#include "nesting.h"

namespace ldsgen {

/// A variant's settings of the varied options, NAME and VALUE in the order they were named.
using Settings = std::vector<std::pair<std::string, std::string>>;

/// The options a comparison can vary and the values it takes of each, in the order a paper
/// would list them: the change kinds, the couplings, the residuals, the indicators' invariance,
/// and the parameters held equal across groups (none, change, all).
std::vector<std::string> comparable_values(std::string_view option);

/// Every combination of the values of the named options ("coupling,change"), the first option's
/// values changing slowest. Why the list is refused (an option named twice or that a comparison
/// can't vary) goes to `problem`.
std::vector<Settings> compare_grid(std::string_view options, std::string* problem);

/// A variant's setting of an option it leaves as given (in a list of variants that sets it for
/// others).
constexpr char kAsGiven[] = "as given";

/// The variants of a list, a line each of NAME=VALUE words (--NAME=VALUE too) of the options a
/// comparison can vary; blank lines and lines from # are none. Every variant has a setting of
/// each option a line names, in the order first named: kAsGiven where its own line names none.
/// Why the list is refused (an option it can't vary, one named twice on a line, no variant)
/// goes to `problem`.
std::vector<Settings> listed_variants(std::string_view text, std::string* problem);

/// What to compare: the model's answers and options as given (each variant's are these with its
/// settings in place of theirs), the options to vary, the fit's options, how many variants to
/// fit at once, and whether to test every nested pair or only those directly nested.
struct CompareRequest {
  FitRequest fit;
  std::vector<std::pair<std::string, std::string>> options;
  std::string vary;
  /// A list of variants (listed_variants()) in place of the grid of `vary`, where given.
  std::optional<std::string> variants;
  FitOptions fit_options;
  unsigned jobs = 1;
  bool all_tests = false;
};

struct ComparedVariant {
  Settings settings;
  /// In words: the settings that differ from the first variant's (the first's: all of them).
  std::string name;
  Model model;
  std::size_t npar = 0;  // its free values
  bool identified = true;
  FitOutcome outcome;
  /// From the least AIC and BIC of the variants that converged, and the weights; NaN for the
  /// others.
  double delta_aic = NAN, delta_bic = NAN, weight_aic = NAN, weight_bic = NAN;
  /// Whether its numbers mean something: identified and converged, with measures.
  bool fitted() const { return identified && outcome.converged && outcome.measures.has_value(); }
};

/// A test of `restricted` (a variant's number) against `general`, in which it is nested.
struct NestedTest {
  std::size_t restricted, general;
  DifferenceTest test;
};

struct Comparison {
  /// How reading the data ended (kFitted: read, every variant fitted) and what the check says,
  /// as a fit's run says it; the model and count of the variant read for.
  FitRun run;
  /// The varied options' names, and the combinations left out with why, in words.
  std::vector<std::string> varied, left_out;
  std::vector<ComparedVariant> variants;
  std::vector<NestedTest> tests;
  /// The best by AIC and by BIC, among the variants fitted.
  std::optional<std::size_t> best_aic, best_bic;
  /// Whether the tests are Satorra and Bentler's scaled differences (robust ML), and whether
  /// every nested pair is tested (else each variant against those it is directly nested in).
  bool scaled = false, all_tests = false;
};

/// Reads the data once and fits every variant of the grid to them on `jobs` threads. Where the
/// grid is refused, or no variant's answers are taken, the run says so (kAnswers) as a fit's
/// would; a variant whose answers are refused is left out and said.
Comparison run_compare(const CompareRequest& request, DataSource& source);

/// The comparison as a person reads it, every line under 100 columns: the variants with their
/// free values and log-likelihoods, the criteria and weights, the measures against the
/// unrestricted model, then the tests.
std::string comparison_report(const Comparison& comparison, const std::string& data_name);

/// The first columns of the tables below, by which a file written before is known.
constexpr char kComparisonHead[] = "variant,";
constexpr char kTestsHead[] = "restricted,general,chisq.diff,df.diff,pvalue";

/// The variants as CSV, a row each: variant, a column per varied option, then npar logl aic bic
/// bic2 chisq df pvalue rmsea rmsea.ci.lower rmsea.ci.upper cfi tli srmr delta.aic delta.bic
/// weight.aic weight.bic converged.
std::string comparison_csv(const Comparison& comparison);
/// The tests as CSV: restricted,general,chisq.diff,df.diff,pvalue (and scaling with MLR).
std::string tests_csv(const Comparison& comparison);

/// The figure of the comparison, SVG: each variant's differences from the best BIC and AIC, and
/// the nested tests drawn as arrows from the restricted variant to the general one.
std::string comparison_svg(const Comparison& comparison);

/// The comparison for the page, JSON: why it was not made (as fit_json() says it), or the
/// columns read and the cases, the table's head and a row a variant with its cells as the report
/// shows them and its mark (best by BIC or AIC, not converged, not identified), the tests' head
/// and rows, the notes, warnings and variants left out, both CSVs and the figure.
std::string comparison_json(const Comparison& comparison);

bool is_comparison_csv(std::string_view start);
bool is_tests_csv(std::string_view start);

}  // namespace ldsgen

#endif  // LDSGEN_COMPARE_H_
