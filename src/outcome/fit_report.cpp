#include "fit_report.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats.h"
#include "words.h"

namespace ldsgen {

namespace {

constexpr std::size_t kWidth = 99;  // the report's widest line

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

// A number in three decimals, empty where there is none.
std::string three(double v) {
  return std::isfinite(v) ? in_decimals(v, 3) : "";
}

// A p-value as papers give it.
std::string p_value(double p) {
  if (!std::isfinite(p)) return "";
  return p < 0.001 ? "<.001" : in_decimals(p, 3);
}

// Words broken into lines of at most `width` columns, each after `indent`.
std::string padded_right(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

// A number in three decimals, or "none".
std::string three_or_none(double v) {
  return std::isfinite(v) ? three(v) : "none";
}

// The measures in words, each once: a name, its value; with robust ML, the scaled test and the
// robust measures after ML's.
std::string measures_in_words(const FitMeasures& f,
                              const std::vector<std::pair<std::string, double>>& robust) {
  std::vector<std::pair<std::string, std::string>> lines;
  lines.emplace_back("Log-likelihood", ten_digits(f.logl));
  lines.emplace_back("Free parameters", ten_digits(f.npar));
  lines.emplace_back("Akaike information criterion (AIC)", ten_digits(f.aic));
  lines.emplace_back("Bayesian information criterion (BIC)", ten_digits(f.bic));
  lines.emplace_back("Sample-size adjusted BIC", ten_digits(f.bic2));
  lines.emplace_back("Chi-square against the unrestricted model",
                     std::isfinite(f.chisq) ? three(f.chisq) + " (df " + ten_digits(f.df) + ", p " +
                                                  p_value(f.pvalue) + ")"
                                            : "none");
  lines.emplace_back("Root mean square error of approximation (RMSEA)",
                     std::isfinite(f.rmsea)
                         ? three(f.rmsea) + " (90% interval " + three(f.rmsea_ci_lower) + " to " +
                               three(f.rmsea_ci_upper) + ")"
                         : "none");
  lines.emplace_back("Comparative Fit Index (CFI)", three_or_none(f.cfi));
  lines.emplace_back("Tucker-Lewis Index (TLI)", three_or_none(f.tli));
  lines.emplace_back("Standardized root mean square residual (SRMR)", three_or_none(f.srmr));
  if (!robust.empty()) {
    auto at = [&](const char* name) {
      const auto hit = std::find_if(robust.begin(), robust.end(),
                                    [&](const auto& measure) { return measure.first == name; });
      return hit == robust.end() ? NAN : hit->second;
    };
    lines.push_back({"Scaled chi-square (Yuan-Bentler)",
                     std::isfinite(at("chisq.scaled"))
                         ? three(at("chisq.scaled")) + " (df " + ten_digits(f.df) + ", p " +
                               p_value(at("pvalue.scaled")) + "; scaling factor " +
                               three(at("chisq.scaling.factor")) + ")"
                         : "none"});
    lines.push_back({"Robust RMSEA", std::isfinite(at("rmsea.robust"))
                                         ? three(at("rmsea.robust")) + " (90% interval " +
                                               three(at("rmsea.ci.lower.robust")) + " to " +
                                               three(at("rmsea.ci.upper.robust")) + ")"
                                         : "none"});
    lines.push_back({"Robust CFI", three_or_none(at("cfi.robust"))});
    lines.push_back({"Robust TLI", three_or_none(at("tli.robust"))});
  }
  std::string text = "Fit\n";
  for (const auto& [name, value] : lines) text += "  " + padded_right(name, 50) + value + "\n";
  return text;
}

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

std::string wrapped(std::string_view words, std::size_t indent, std::size_t width) {
  std::string text, line(indent, ' ');
  for (std::string_view word : split(words, " ")) {
    if (line.size() > indent && line.size() + 1 + word.size() > width) {
      text += line + "\n";
      line.assign(indent, ' ');
    }
    if (line.size() > indent) line += ' ';
    line += word;
  }
  return text + line + "\n";
}

std::string padded_left(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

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
  std::vector<std::string> lines = {m.y_name + ": " + change_in_words(m.y_change)};
  if (two) {
    lines.push_back(m.x_name + ": " + change_in_words(m.x_change));
    lines.push_back(coupling_in_words(m, m.coupling, "coupling (a level to the other's change)") +
                    "; " + coupling_in_words(m, m.change_coupling, "change-to-change coupling"));
  }
  lines.push_back(m.residuals == Residuals::Equal ? "residual variances equal over time"
                                                  : "residual variances free at each occasion");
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
    lines.push_back("groups by " + m.group_column + ": " + list +
                    (equal.empty() ? "; every parameter free in each" : "; held equal: " + equal));
  }
  for (const std::string& line : lines) text += wrapped(line, 2, kWidth);
  return text;
}

std::string fit_report(const FitOutcome& o, const Model& m, std::int64_t occasions,
                       std::string_view data) {
  std::string report =
      o.converged ? ""
                  : "The fit did not converge: the values below are where the search stopped, "
                    "not estimates.\n";
  report += model_in_words(m, occasions);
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
  report += wrapped(std::string("Search: ") + (o.converged ? "converged in " : "stopped after ") +
                        std::to_string(o.iterations) + " iterations" +
                        (o.converged ? "" : ": " + o.stopped),
                    0, kWidth);
  if (!o.starts.empty()) report += wrapped("Random starts: " + o.starts, 0, kWidth);
  report += "\n";
  if (o.measures) report += measures_in_words(*o.measures, o.robust_measures) + "\n";

  // The parameters, a row each, numbers in columns as wide as their widest.
  const std::string level = in_digits(100 * o.ci_level, 6) + "%";
  std::vector<std::string> head = {"Estimate", "SE", "z", "p", "", ""};
  if (o.standardized) head.push_back("Std.all");
  std::vector<std::vector<std::string>> cells;
  std::size_t name_width = 10;
  for (const ResultRow& r : o.rows) {
    std::vector<std::string> row = {
        three(r.estimate),        three(r.se),
        three(r.estimate / r.se), p_value(std::erfc(std::fabs(r.estimate / r.se) / std::sqrt(2.0))),
        three(r.ci_lower),        three(r.ci_upper)};
    if (o.standardized) row.push_back(three(r.std_all));
    cells.push_back(row);
    name_width = std::max(name_width, r.name.size());
  }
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
      report += line + "\n" + wrapped(r.meaning, 4, kWidth);
    }
  }
  return report;
}

}  // namespace ldsgen
