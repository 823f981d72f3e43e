/*
 * Builds the plain-text report of a fit. model_in_words describes the model; fit_report then adds
 * the data, the estimator, the search and the starts, the measures from measures_in_words, and a
 * table of parameters. The table's column widths are measured over every row before any row is
 * written. Rows are printed section by section, each with its meaning wrapped beneath it, and
 * wrapped keeps the prose lines within kWidth.
 */
#include "fit_report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats.h"
#include "words.h"

namespace ldsgen {

namespace {

// wrapped breaks lines at this width, but only between words, so a single word longer than this
// still takes a line of its own.
constexpr std::size_t kWidth = 99;  // the report's widest line

// Any value not named here, the default included, reads as "no change".
std::string change_in_words(Change c) {
  switch (c) {
    case Change::Dual:
      return "dual change (a proportional change and a slope)";
    case Change::Proportional:
      return "proportional change only";
    case Change::Constant:
      return "constant change only (a slope)";
    default:
      return "no change";
  }
}

// The phrase in `what` prefixes every outcome, so both halves of the coupling line read the same
// way; any value not named reads as "none".
std::string coupling_in_words(const Model& m, Coupling c, const char* what) {
  const std::string y = m.y_name, x = m.x_name;
  switch (c) {
    case Coupling::Both:
      return std::string(what) + ": both ways";
    case Coupling::YToX:
      return std::string(what) + ": from " + y + " to " + x;
    case Coupling::XToY:
      return std::string(what) + ": from " + x + " to " + y;
    default:
      return std::string(what) + ": none";
  }
}

// Never truncates: a string already as wide as `width` or wider comes back unchanged and pushes
// the rest of its line to the right.
std::string padded_right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// With covariates the latent means and variances are conditional on them, so those two titles name
// intercepts and residual values instead; any other section falls to the derived title.
const char* section_title(ResultRow::Section s, bool covariates) {
  switch (s) {
    case ResultRow::kMeans:
      return covariates ? "Intercepts of the initial levels and slopes (their means where the "
                          "covariates are 0)"
                        : "Means of the initial levels and slopes";
    case ResultRow::kChange:
      return "Change and couplings";
    case ResultRow::kCovariates:
      return "Effects of the covariates";
    case ResultRow::kIndicators:
      return "Loadings and intercepts of the indicators";
    case ResultRow::kVariances:
      return covariates ? "Residual variances and covariances of the initial levels and slopes "
                          "(given the covariates)"
                        : "Variances and covariances of the initial levels and slopes";
    case ResultRow::kResiduals:
      return "Residual variances and covariances of the measured variables";
    default:
      return "What the estimates say about change";
  }
}

}  // namespace

// Fills each line greedily, counting the indent toward the width, and breaks only once the line
// already holds a word. For example, with indent 2 and width 10, "aaa bbb ccc" gives "  aaa bbb"
// (9 columns); adding "ccc" would make 13, so that word starts a new line "  ccc". The result
// always ends in a newline.
std::string wrapped(std::string_view words, std::size_t indent, std::size_t width) {
  std::string text, line(indent, ' ');
  for (std::string_view word : split(words, " ")) {
    if (line.size() > indent && line.size() + 1 + word.size() > width) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    // A space is put only between words, never straight after the indent.
    if (line.size() > indent) line += ' ';
    line += word;
  }
  return text + line + "\n";
}

// Like padded_right, never truncates; the numbers in the table are right-aligned with it.
std::string padded_left(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// Gives the measures as name and text pairs, always in this fixed order. It is empty when the
// outcome has no measures. A chi-square or RMSEA whose value is not finite gets empty text, which
// fit_report prints as "none".
std::vector<std::pair<std::string, std::string>> measures_in_words(const FitOutcome& o) {
  std::vector<std::pair<std::string, std::string>> lines;
  if (!o.measures) return lines;
  const FitMeasures& f = *o.measures;
  // Looks a robust measure up by name and gives NaN when it is absent, so a missing robust
  // chi-square or RMSEA comes out empty through the same lambdas.
  auto at = [&](const char* name) {
    const auto hit = std::find_if(o.robust_measures.begin(), o.robust_measures.end(),
                                  [&](const auto& measure) { return measure.first == name; });
    return hit == o.robust_measures.end() ? NAN : hit->second;
  };
  // A chi-square with its degrees of freedom and p; an RMSEA with its interval.
  auto chisq = [&](double value, double p) {
    // The plain and the scaled chi-square are both given with f.df as their degrees of freedom.
    return std::isfinite(value)
               ? readable(value) + " (df " + ten_digits(f.df) + ", p " + readable_p(p) + ")"
               : "";
  };
  // The RMSEA interval is labelled 90% whatever the model's ci level.
  auto rmsea = [](double value, double lower, double upper) {
    return std::isfinite(value) ? readable(value) + " (90% interval " + readable(lower) + " to " +
                                      readable(upper) + ")"
                                : "";
  };
  lines.emplace_back("Log-likelihood", ten_digits(f.logl));
  lines.emplace_back("Free parameters", ten_digits(f.npar));
  lines.emplace_back("Akaike information criterion (AIC)", ten_digits(f.aic));
  lines.emplace_back("Bayesian information criterion (BIC)", ten_digits(f.bic));
  lines.emplace_back("Sample-size adjusted BIC", ten_digits(f.bic2));
  lines.emplace_back("Chi-square against the unrestricted model", chisq(f.chisq, f.pvalue));
  lines.emplace_back("Root mean square error of approximation (RMSEA)",
                     rmsea(f.rmsea, f.rmsea_ci_lower, f.rmsea_ci_upper));
  lines.emplace_back("Comparative Fit Index (CFI)", readable(f.cfi));
  lines.emplace_back("Tucker-Lewis Index (TLI)", readable(f.tli));
  lines.emplace_back("Standardized root mean square residual (SRMR)", readable(f.srmr));
  // The scaled and robust lines appear only when robust measures exist; otherwise the list ends
  // with SRMR.
  if (o.robust_measures.empty()) return lines;
  // Robust ML: the scaled test and the measures of it (as Mplus gives them), then the robust
  // measures (lavaan's, which papers of robust ML now report).
  lines.emplace_back("Scaled chi-square (Yuan-Bentler)",
                     chisq(at("chisq.scaled"), at("pvalue.scaled")));
  lines.emplace_back("Scaling factor of the chi-square", readable(at("chisq.scaling.factor")));
  lines.emplace_back(
      "Scaled root mean square error of approximation (RMSEA)",
      rmsea(at("rmsea.scaled"), at("rmsea.ci.lower.scaled"), at("rmsea.ci.upper.scaled")));
  lines.emplace_back("Scaled Comparative Fit Index (CFI)", readable(at("cfi.scaled")));
  lines.emplace_back("Scaled Tucker-Lewis Index (TLI)", readable(at("tli.scaled")));
  lines.emplace_back(
      "Robust root mean square error of approximation (RMSEA)",
      rmsea(at("rmsea.robust"), at("rmsea.ci.lower.robust"), at("rmsea.ci.upper.robust")));
  lines.emplace_back("Robust Comparative Fit Index (CFI)", readable(at("cfi.robust")));
  lines.emplace_back("Robust Tucker-Lewis Index (TLI)", readable(at("tli.robust")));
  return lines;
}

// The p is two-sided from the normal: erfc(|z|/√2) equals 2(1 − Φ(|z|)), so a z of 1.96 gives
// about 0.05. The order of the cells matches the head in fit_report, with Std.all last and only
// when standardized.
std::vector<std::string> parameter_numbers(const ResultRow& r, bool standardized) {
  const double z = r.estimate / r.se;
  std::vector<std::string> numbers = {
      readable(r.estimate), readable(r.se),
      readable(z),          readable_p(std::erfc(std::fabs(z) / std::sqrt(2.0))),
      readable(r.ci_lower), readable(r.ci_upper)};
  if (standardized) numbers.push_back(readable(r.std_all));
  return numbers;
}

// The title line is not wrapped. Every detail line below it is wrapped with an indent of 2, and
// the given times follow the occasion count.
std::string model_in_words(const Model& m, std::int64_t occasions) {
  const bool two = m.kind == ModelKind::Bivariate;
  std::string text = std::string("The ") + (two ? "bivariate" : "univariate") + " model of " +
                     m.y_name + (two ? " and " + m.x_name : "") + " at " +
                     std::to_string(occasions) + " occasions";
  if (!m.times.empty()) {
    text += " (times";
    for (std::int64_t t : m.times) text += " " + std::to_string(t);
    text += ")";
  }
  text += "\n";
  // The two extra lines for x and the couplings are added only for the bivariate kind.
  std::vector<std::string> lines = {m.y_name + ": " + change_in_words(m.y_change)};
  if (two) {
    lines.push_back(m.x_name + ": " + change_in_words(m.x_change));
    lines.push_back(coupling_in_words(m, m.coupling, "coupling (a level to the other's change)") +
                    "; " + coupling_in_words(m, m.change_coupling, "change-to-change coupling"));
  }
  // Any residual setting other than Equal is described as free at each occasion.
  lines.push_back(m.residuals == Residuals::Equal ? "residual variances equal over time"
                                                  : "residual variances free at each occasion");
  // The indicators line appears only with more than one indicator; any invariance other than
  // Strong reads as loadings only.
  if (m.indicators > 1)
    lines.push_back(std::to_string(m.indicators) + " indicators a level, " +
                    (m.invariance == Invariance::Strong ? "loadings and intercepts equal over time"
                                                        : "loadings equal over time"));
  if (!m.covariates.empty()) {
    std::string list;
    for (const std::string& c : m.covariates) list += (list.empty() ? "" : " ") + c;
    lines.push_back("covariates " + list + ", predicting every initial level and slope");
  }
  if (!m.groups.empty()) {
    std::string list;
    for (const Model::Group& g : m.groups)
      list += (list.empty() ? "" : ", ") + g.name + " (" + g.code + ")";
    std::string equal;
    for (const std::string& e : m.equal) equal += (equal.empty() ? "" : " ") + e;
    // With no equal list every parameter is said to be free in each group.
    lines.push_back("groups by " + m.group_column + ": " + list +
                    (equal.empty() ? "; every parameter free in each" : "; held equal: " + equal));
  }
  for (const std::string& line : lines) text += wrapped(line, 2, kWidth);
  return text;
}

std::string fit_report(const FitOutcome& o, const Model& m, std::int64_t occasions,
                       std::string_view data) {
  // A search that did not converge is announced before anything else, so that no value below is
  // read as an estimate.
  std::string report =
      o.converged ? ""
                  : "The fit did not converge: the values below are where the search stopped, "
                    "not estimates.\n";
  report += model_in_words(m, occasions);
  // Both the case count and the pattern count are singular at 1, and each left-out note is joined
  // on with "; ".
  std::string cases = "Data: " + std::string(data) + ", " + std::to_string(o.cases) +
                      (o.cases == 1 ? " case" : " cases") + " in " + std::to_string(o.patterns) +
                      (o.patterns == 1 ? " missing-data pattern" : " missing-data patterns");
  for (const std::string& left : o.left_out) cases += "; " + left;
  report += wrapped(cases, 0, kWidth);
  const std::string estimator =
      o.estimator == Estimator::MLR
          ? "Estimator: MLR (robust maximum likelihood), missing values by full information"
          : "Estimator: ML (maximum likelihood), missing values by full information";
  report += wrapped(estimator, 0, kWidth);
  // A converged search gives its iteration count; one that stopped also gives the search's own
  // reason from o.stopped.
  report += wrapped(std::string("Search: ") + (o.converged ? "converged in " : "stopped after ") +
                        std::to_string(o.iterations) + " iterations" +
                        (o.converged ? "" : ": " + o.stopped),
                    0, kWidth);
  if (!o.starts.empty()) report += wrapped("Random starts: " + o.starts, 0, kWidth);
  report += "\n";
  // The Fit block appears only with measures, with names padded to 56 so that the values line up.
  if (o.measures) {
    // Each measure once, its name in words; one that can't be worked out said so.
    report += "Fit\n";
    for (const auto& [name, value] : measures_in_words(o))
      report += "  " + padded_right(name, 56) + (value.empty() ? "none" : value) + "\n";
    report += "\n";
  }

  // The parameters, a row each, numbers in columns as wide as their widest.
  const std::string level = in_digits(100 * o.ci_level, 6) + "%";
  // The two bounds have blank heads, because one title spans both of them.
  std::vector<std::string> head = {"Estimate", "SE", "z", "p", "", ""};
  if (o.standardized) head.push_back("Std.all");
  std::vector<std::vector<std::string>> cells;
  // The name column is at least 10 wide, or as wide as the longest parameter name.
  std::size_t name_width = 10;
  for (const ResultRow& r : o.rows) {
    cells.push_back(parameter_numbers(r, o.standardized));
    name_width = std::max(name_width, r.name.size());
  }
  // Each column is at least 6 wide and as wide as its head and its widest cell. This relies on
  // each row of cells having exactly as many entries as head, which holds because both follow
  // o.standardized.
  std::vector<std::size_t> widths(head.size());
  for (std::size_t c = 0; c < head.size(); ++c) {
    widths[c] = std::max<std::size_t>(head[c].size(), 6);
    for (const auto& row : cells) widths[c] = std::max(widths[c], row[c].size());
  }
  std::string line = "  " + padded_right("Parameters", name_width);
  for (std::size_t c = 0; c < 4; ++c) line += "  " + padded_left(head[c], widths[c]);
  // The interval's title over both its bounds.
  line += "  " + padded_left(level + " interval", widths[4] + 2 + widths[5]);
  if (o.standardized) line += "  " + padded_left(head[6], widths[6]);
  report += line + "\n";
  const bool covariates = !m.covariates.empty();
  // Sections are visited from kMeans through kDerived, in that order. A section is titled only if
  // some row falls in it, and within a section the rows keep their order in o.rows.
  for (int section = ResultRow::kMeans; section <= ResultRow::kDerived; ++section) {
    bool titled = false;
    for (std::size_t k = 0; k < o.rows.size(); ++k) {
      const ResultRow& r = o.rows[k];
      if (r.section != section) continue;
      if (!titled) {
        report += wrapped(section_title(r.section, covariates), 0, kWidth);
        titled = true;
      }
      line = "  " + padded_right(r.name, name_width);
      for (std::size_t c = 0; c < cells[k].size(); ++c)
        line += "  " + padded_left(cells[k][c], widths[c]);
      // Each row's meaning is wrapped at an indent of 4 beneath its numbers.
      report += line + "\n" + wrapped(r.meaning, 4, kWidth);
    }
  }
  return report;
}

}  // namespace ldsgen
