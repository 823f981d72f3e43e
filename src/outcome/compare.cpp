/*
 * Compares variants of one model, each variant a set of option settings. The settings come either
 * from a grid over the options that --compare names or from listed lines of NAME=VALUE words. Each
 * variant's model is the given options with its settings in their place, the data are read once,
 * and the variants are fitted on worker threads against one shared saturated model. The fitted
 * variants are then weighed by AIC and BIC and tested in pairs where one is nested in another. The
 * remaining functions only read the finished Comparison, to render a console report, two CSV
 * tables, an SVG chart and a JSON answer.
 */
#include "compare.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "formats.h"
#include "json.h"
#include "model_options.h"
#include "moments.h"
#include "svg.h"
#include "words.h"

namespace ldsgen {

namespace {

// The options whose values a comparison takes from the page's list of them.
constexpr const char* kListed[] = {"y-change",        "x-change",  "coupling",
                                   "change-coupling", "residuals", "invariance"};

// The model's options as given with a variant's settings in place of theirs: --change varies
// both variables' change, so neither's own is kept; no parameter held equal is no --equal.
std::vector<std::pair<std::string, std::string>> options_with(
    const std::vector<std::pair<std::string, std::string>>& given, const Settings& settings) {
  // A given option counts as varied when a setting names it with a value other than kAsGiven. A
  // setting of change also counts for both y-change and x-change, so change=V drops any given
  // y-change and x-change.
  auto varied = [&](const std::string& name) {
    return std::any_of(settings.begin(), settings.end(), [&](const auto& s) {
      return s.second != kAsGiven &&
             (s.first == name ||
              (s.first == "change" && (name == "y-change" || name == "x-change")));
    });
  };
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& g : given)
    if (!varied(g.first)) out.push_back(g);
  // The settings follow the kept given options. equal=none adds nothing, so the model gets no
  // --equal. A kAsGiven setting adds nothing either, because its given option was kept.
  for (const auto& s : settings)
    if ((s.first != "equal" || s.second != "none") && s.second != kAsGiven) out.push_back(s);
  return out;
}

// Settings become words such as "coupling V, residuals W", in the settings' order.
std::string setting_words(const Settings& settings) {
  std::string words;
  for (const auto& [name, value] : settings)
    words += (words.empty() ? "" : ", ") + name + " " + value;
  return words;
}

// The settings of `settings` that differ from `first`'s, in words.
std::string name_of(const Settings& settings, const Settings& first) {
  // The settings are compared by position. Both grid and listed variants give every variant the
  // same options in one order. The first variant differs from itself nowhere, so it is named by
  // all its settings.
  Settings differing;
  for (std::size_t k = 0; k < settings.size(); ++k)
    if (settings[k].second != first[k].second) differing.push_back(settings[k]);
  return setting_words(differing.empty() ? settings : differing);
}

// A robust measure by lavaan's name; NaN where the fit has none.
double robust(const FitOutcome& o, const std::string& name) {
  // The first measure with that name is used.
  const auto at = std::find_if(o.robust_measures.begin(), o.robust_measures.end(),
                               [&](const auto& measure) { return measure.first == name; });
  return at == o.robust_measures.end() ? NAN : at->second;
}

// Fits every variant on `jobs` threads, each taking the next not yet taken, so that the
// results are the same however many there are. An exception (memory run out) is given back
// once every thread has ended.
template <typename Fit>
void on_threads(std::size_t count, unsigned jobs, const Fit& fit) {
  // Each thread takes indices from the shared counter until they run past count. A thread that
  // catches an exception keeps going with the next index. Only the first exception is kept, under
  // the mutex, and it is rethrown after every join.
  std::atomic<std::size_t> next{0};
  std::exception_ptr failed;
  std::mutex failing;
  auto work = [&] {
    for (std::size_t k = next++; k < count; k = next++) {
      try {
        fit(k);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failing);
        if (!failed) failed = std::current_exception();
      }
    }
  };
  std::vector<std::thread> threads;
  // The calling thread is one of the workers. Together they number min(max(jobs, 1), count), so no
  // thread is started for a single variant and none for zero.
  for (unsigned t = 1; t < std::min<std::size_t>(std::max(jobs, 1u), count); ++t)
    threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  if (failed) std::rethrow_exception(failed);
}

// The tests between the variants fitted that are nested in one another: every pair, or only
// those with no variant fitted between them.
void test_nested(Comparison* c, const std::vector<std::unique_ptr<FitProblem>>& problems,
                 bool all) {
  // in[i][j] means variant i is nested in variant j. Both must be fitted. problems[k] belongs to
  // variants[k], because run_compare pushes the two together.
  const std::size_t n = c->variants.size();
  std::vector<std::vector<bool>> in(n, std::vector<bool>(n, false));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j)
      in[i][j] = i != j && c->variants[i].fitted() && c->variants[j].fitted() &&
                 nested(*problems[i], *problems[j]);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      if (!in[i][j]) continue;
      bool between = false;
      // A pair is direct when no k lies between them. With 1 in 2 and 2 in 3, the pairs (1,2) and
      // (2,3) are tested; (1,3) is tested only when all is set.
      for (std::size_t k = 0; k < n; ++k) between = between || (in[i][k] && in[k][j]);
      if (between && !all) continue;
      const FitOutcome &r = c->variants[i].outcome, &g = c->variants[j].outcome;
      // Each statistic is −2 log-likelihood with the fit's df. Under MLR the difference is scaled
      // by the two fits' chi-square scaling factors.
      const double t0 = -2 * r.log_likelihood, t1 = -2 * g.log_likelihood;
      const double d0 = r.measures->df, d1 = g.measures->df;
      const DifferenceTest t = c->scaled
                                   ? scaled_difference(t0, d0, robust(r, "chisq.scaling.factor"),
                                                       t1, d1, robust(g, "chisq.scaling.factor"))
                                   : likelihood_ratio(t0, d0, t1, d1);
      c->tests.push_back({i, j, t});
    }
  }
}

// The differences in AIC and BIC from the least, their weights, and the best by each.
void weigh(Comparison* c) {
  // Unfitted variants enter the weights as NaN. The best and the differences cover fitted variants
  // only, and a tie keeps the earlier one. When none is fitted, best_aic stays empty and the
  // second loop reads nothing.
  std::vector<double> aic, bic;
  for (const ComparedVariant& v : c->variants) {
    aic.push_back(v.fitted() ? v.outcome.measures->aic : NAN);
    bic.push_back(v.fitted() ? v.outcome.measures->bic : NAN);
  }
  const std::vector<double> wa = weights(aic), wb = weights(bic);
  for (std::size_t k = 0; k < aic.size(); ++k) {
    ComparedVariant& v = c->variants[k];
    v.weight_aic = wa[k];
    v.weight_bic = wb[k];
    if (!v.fitted()) continue;
    if (!c->best_aic || aic[k] < aic[*c->best_aic]) c->best_aic = k;
    if (!c->best_bic || bic[k] < bic[*c->best_bic]) c->best_bic = k;
  }
  for (std::size_t k = 0; k < aic.size(); ++k) {
    if (!c->variants[k].fitted()) continue;
    c->variants[k].delta_aic = aic[k] - aic[*c->best_aic];
    c->variants[k].delta_bic = bic[k] - bic[*c->best_bic];
  }
}

}  // namespace

// change offers y-change's values, and equal offers its three fixed ones. Any other option not in
// kListed gets no values, which both callers take to mean it cannot be compared.
std::vector<std::string> comparable_values(std::string_view option) {
  if (option == "change") return comparable_values("y-change");
  if (option == "equal") return {"none", "change", "all"};
  std::vector<std::string> values;
  if (std::find(std::begin(kListed), std::end(kListed), option) != std::end(kListed))
    for (const Choice& c : model_option(option)->page.choices) values.emplace_back(c.value);
  return values;
}

// Builds the cross product of the named options' values. The grid starts as one empty setting, so
// the first option simply spreads it. Each later option's values vary fastest: coupling with 2
// values then change with 3 gives 6 settings, in the order c1·v1, c1·v2, c1·v3, c2·v1 and so on. A
// problem is reported only when *problem comes in empty.
std::vector<Settings> compare_grid(std::string_view options, std::string* problem) {
  std::vector<Settings> grid = {{}};
  std::vector<std::string> named;
  for (std::string_view name : split(options, " \t,")) {
    const std::vector<std::string> values = comparable_values(name);
    // Naming change alongside y-change or x-change is treated as naming it twice. find("-change")
    // == 1 matches exactly y-change and x-change, not change-coupling.
    const bool both_changes =
        (name == "change" && (std::count(named.begin(), named.end(), "y-change") +
                              std::count(named.begin(), named.end(), "x-change")) > 0) ||
        (name != "change" && name.find("-change") == 1 &&
         std::count(named.begin(), named.end(), "change") > 0);
    if (values.empty()) {
      *problem =
          "--compare varies change, y-change, x-change, coupling, change-coupling, "
          "residuals, invariance or equal, not '" +
          std::string(name) + "'";
    } else if (std::count(named.begin(), named.end(), name) > 0 || both_changes) {
      *problem = "--compare names '" + std::string(name) + "' twice";
    }
    if (!problem->empty()) return {};
    named.emplace_back(name);
    std::vector<Settings> longer;
    for (const Settings& s : grid)
      for (const std::string& value : values) {
        longer.push_back(s);
        longer.back().emplace_back(name, value);
      }
    grid = std::move(longer);
  }
  if (named.empty()) *problem = "--compare names the options to vary: coupling,change";
  return named.empty() ? std::vector<Settings>() : grid;
}

// Each line is one variant. A word is NAME=VALUE with an optional leading --, and # ends the line.
// Line numbers count blank lines too. The values are not checked here; set_model_options() refuses
// the bad ones later.
std::vector<Settings> listed_variants(std::string_view text, std::string* problem) {
  std::vector<Settings> listed;
  std::vector<std::string> named;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    Settings settings;
    for (std::string_view word : split(line, " \t\r")) {
      if (word.front() == '#') break;
      if (word.substr(0, 2) == "--") word.remove_prefix(2);
      const std::size_t equals = word.find('=');
      const std::string name(word.substr(0, equals));
      const std::string where = "the variants' line " + std::to_string(number) + ": ";
      if (equals == std::string_view::npos || comparable_values(name).empty()) {
        *problem = where + "'" + std::string(word) +
                   "' is not NAME=VALUE of change, y-change, x-change, coupling, "
                   "change-coupling, residuals, invariance or equal";
      } else if (std::any_of(settings.begin(), settings.end(),
                             [&](const auto& s) { return s.first == name; })) {
        *problem = where + "'" + name + "' is named twice";
      }
      if (!problem->empty()) return {};
      settings.emplace_back(name, word.substr(equals + 1));
      if (std::find(named.begin(), named.end(), name) == named.end()) named.push_back(name);
    }
    // A blank or comment-only line adds no variant.
    if (!settings.empty()) listed.push_back(std::move(settings));
  }
  if (listed.empty()) *problem = "the list of variants names none";
  // Every variant with a setting of each option named, in one order.
  for (Settings& s : listed) {
    Settings all;
    for (const std::string& name : named) {
      const auto at =
          std::find_if(s.begin(), s.end(), [&](const auto& given) { return given.first == name; });
      all.emplace_back(name, at == s.end() ? kAsGiven : at->second);
    }
    s = std::move(all);
  }
  return listed;
}

Comparison run_compare(const CompareRequest& q, DataSource& source) {
  Comparison c;
  std::string problem;
  const std::vector<Settings> grid =
      q.variants ? listed_variants(*q.variants, &problem) : compare_grid(q.vary, &problem);
  // A grid or list that cannot be read is answered as a problem with the answers (kAnswers),
  // before any data are read.
  if (!problem.empty()) {
    c.run.status = FitRun::kAnswers;
    c.run.problem = problem;
    return c;
  }
  // Every setting names the same options in the same order, so the first one's names serve for
  // all.
  for (const auto& [name, value] : grid.front()) c.varied.push_back(name);

  // Each variant's model, and the data read once for the first whose answers are taken.
  std::vector<FitRequest> requests;
  std::shared_ptr<const FitData> data;
  std::optional<FitRun> read, refused;
  // A variant whose options are refused is noted in left_out, and the first such refusal is kept
  // as the run to report if no variant reaches the data. An empty request keeps its slot, so
  // requests[k] always belongs to grid[k].
  for (const Settings& s : grid) {
    FitRequest r = q.fit;
    r.answers.variant = Model();
    if (std::string why = set_model_options(&r.answers.variant, options_with(q.options, s));
        !why.empty()) {
      c.left_out.push_back(setting_words(s) + ": " + why);
      if (!refused) {
        refused = FitRun();
        refused->status = FitRun::kAnswers;
        refused->problem = why;
      }
      requests.emplace_back();
      continue;
    }
    // The data are read only for the first variant that is accepted. A kAnswers result from
    // reading is handled like a refusal, so a later variant may still read the data. Any other
    // status that is not kFitted ends the whole comparison with that run.
    if (!read) {
      FitRun run = read_for_fit(r, source, &data);
      if (run.status == FitRun::kAnswers) {
        c.left_out.push_back(setting_words(s) + ": " + run.problem);
        if (!refused) refused = std::move(run);
        requests.emplace_back();
        continue;
      }
      read = std::move(run);
      if (read->status != FitRun::kFitted) {
        c.run = std::move(*read);
        return c;
      }
    }
    requests.push_back(std::move(r));
  }
  // When no variant reached the data, the first refusal is the answer. left_out is cleared because
  // that run's problem already says why.
  if (!read) {
    c.run = std::move(*refused);
    c.left_out.clear();
    return c;
  }
  c.run = std::move(*read);
  const std::int64_t n = c.run.occasions;

  // Every variant judged as its fit alone would judge it, with the columns a header named.
  std::vector<std::unique_ptr<FitProblem>> problems;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    // The empty slot requests left for refused variants are passed over here.
    if (requests[k].answers.model) {
      Request answers = requests[k].answers;
      // A variant that names no columns takes the ones the read run found.
      if (answers.variant.columns.empty()) answers.variant.columns = c.run.model.columns;
      const Verdict v = judge(answers, requests[k].given);
      if (!v.first().empty()) {
        // A variant the first judged is taken as the first was.
        c.left_out.push_back(setting_words(grid[k]) + ": " + v.first());
        continue;
      }
      ComparedVariant variant;
      variant.settings = grid[k];
      variant.model = v.chosen;
      // A variant that is not identified is still listed, with its parameter count, but it is
      // never fitted.
      variant.identified = identified(v.chosen, n);
      problems.push_back(std::make_unique<FitProblem>(v.chosen, n, data));
      variant.npar = problems.back()->group.size();
      c.variants.push_back(std::move(variant));
    }
  }
  // Names are taken relative to the first variant that survived judging, not the first in the
  // grid.
  for (ComparedVariant& v : c.variants) v.name = name_of(v.settings, c.variants.front().settings);
  c.scaled = c.run.model.estimator == Estimator::MLR;

  // The fits, each from the same data; robust ML's second passes over the file one at a time.
  // The unrestricted model is the data's alone: found once for all, its means moved for a
  // variant whose data were moved back from centres it can't take. The variants with the most
  // free values, the longest to fit, are begun first, so that the jobs end together.
  FitOptions shared = q.fit_options;
  shared.comparing = true;
  std::shared_ptr<const std::vector<Saturated>> found;
  // The saturated models are computed only when some variant will be fitted. data is set by then,
  // because a read succeeded.
  if (std::any_of(c.variants.begin(), c.variants.end(), [](const auto& v) { return v.identified; }))
    found = std::make_shared<const std::vector<Saturated>>(saturated_models(*data));
  std::vector<std::size_t> order(c.variants.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  // The sort is stable, so variants with equal npar keep their grid order and the run is the same
  // every time.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return c.variants[a].npar > c.variants[b].npar;
  });
  std::mutex reading;
  std::string again;
  on_threads(c.variants.size(), q.jobs, [&](std::size_t taken) {
    const std::size_t k = order[taken];
    ComparedVariant& v = c.variants[k];
    if (!v.identified) return;
    FitOptions options = shared;
    const FitData& own = *problems[k]->data;
    // A variant whose FitProblem shares the read data reuses the shared saturated models.
    // Otherwise its own are derived from its data, the shared models and the read data.
    options.saturated =
        &own == data.get()
            ? found
            : std::make_shared<const std::vector<Saturated>>(saturated_models(own, *found, *data));
    const CaseSource cases = cases_again(source, v.model, n, c.run.read, &again);
    // Second passes over the source are serialised by the mutex, so only one variant reads at a
    // time while the others fit.
    options.cases = [&](const std::function<void(const std::vector<double>&)>& each) {
      const std::lock_guard<std::mutex> lock(reading);
      cases(each);
    };
    v.outcome = fit_outcome(v.model, *problems[k], options);
  });
  // A failed second read ends the comparison as kUnread, before any refusal or weighing.
  if (!again.empty()) {
    c.run.status = FitRun::kUnread;
    c.run.problem = again;
    return c;
  }
  // Data no variant can be fitted to are refused as a fit's are.
  for (const ComparedVariant& v : c.variants) {
    if (v.outcome.refused.empty()) continue;
    c.run.status = FitRun::kRefused;
    c.run.problem = v.outcome.refused;
    return c;
  }
  weigh(&c);
  c.all_tests = q.all_tests;
  test_nested(&c, problems, q.all_tests);
  return c;
}

namespace {

// A number that is not finite, such as the NaN of a missing measure, becomes an empty cell.
std::string cell(double v, int decimals) {
  return std::isfinite(v) ? in_decimals(v, decimals) : "";
}


// A CSV cell: empty where there is no number.
std::string csv_number(double v) {
  return std::isfinite(v) ? ten_digits(v) : "";
}

// Quotes text for CSV and doubles inner quotes, so a"b becomes "a""b".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char ch : text) out += ch == '"' ? "\"\"" : std::string(1, ch);
  return out + "\"";
}

// Columns of a console table: each right-aligned to its widest cell, the second column (a
// name) left-aligned where `named`.
std::string aligned(const std::vector<std::vector<std::string>>& rows, bool named) {
  // Each cell is preceded by two spaces and padded to its column's widest cell. Trailing spaces
  // are trimmed, which matters for a left-aligned name in the last filled column. The column count
  // comes from the first row.
  std::vector<std::size_t> width(rows.front().size(), 0);
  for (const auto& row : rows)
    for (std::size_t k = 0; k < row.size(); ++k) width[k] = std::max(width[k], row[k].size());
  std::string text;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t k = 0; k < row.size(); ++k) {
      const std::string pad(width[k] - row[k].size(), ' ');
      line += "  " + (named && k == 1 ? row[k] + pad : pad + row[k]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

// What the tables say under them, and where there is no test.
constexpr char kCriteriaNote[] =
    "dAIC, dBIC: the difference from the least; w: Akaike's and BIC weights";
// This note is shown only when the fit is MLR.
constexpr char kScaledNote[] = "chisq, p, RMSEA, CFI and TLI: ML's; the tests below are scaled";
// This text is shown in place of the tests table when no pair was tested.
constexpr char kNoTests[] = "No variant is nested in another that was fitted.";

// A variant's mark: best by BIC and AIC, or why it has no numbers.
std::string mark_of(const Comparison& c, std::size_t k) {
  // A variant that is best by both measures is marked "best by BIC, AIC". Best is set only for
  // fitted variants, so it never overrides the not-fitted reasons.
  const ComparedVariant& v = c.variants[k];
  std::string mark = !v.identified ? "not identified" : !v.fitted() ? "not converged" : "";
  if (c.best_bic == k) mark = "best by BIC";
  if (c.best_aic == k) mark += (mark.empty() ? "best by AIC" : ", AIC");
  return mark;
}

// A variant's numbers as the tables show them: logl AIC BIC BIC2 dAIC dBIC w(AIC) w(BIC), then
// chisq df p RMSEA, its interval, CFI TLI SRMR; all empty where it was not fitted.
std::vector<std::string> variant_cells(const ComparedVariant& v) {
  // There are 16 cells. The report splits them at 8, the first half for the criteria table and the
  // rest for the fit measures. An unfitted variant shows 16 empty cells.
  if (!v.fitted()) return std::vector<std::string>(16);
  const FitMeasures& m = *v.outcome.measures;
  const std::string interval =
      std::isfinite(m.rmsea_ci_lower) && std::isfinite(m.rmsea_ci_upper)
          ? "[" + in_decimals(m.rmsea_ci_lower, 3) + ", " + in_decimals(m.rmsea_ci_upper, 3) + "]"
          : "";
  return {cell(m.logl, 3),
          cell(m.aic, 3),
          cell(m.bic, 3),
          cell(m.bic2, 3),
          cell(v.delta_aic, 3),
          cell(v.delta_bic, 3),
          cell(v.weight_aic, 3),
          cell(v.weight_bic, 3),
          cell(m.chisq, 3),
          cell(m.df, 0),
          readable_p(m.pvalue),
          cell(m.rmsea, 3),
          interval,
          cell(m.cfi, 3),
          cell(m.tli, 3),
          cell(m.srmr, 3)};
}

// A test as its table shows it: the variants' numbers, chisq diff, df diff, p (and scaling).
std::vector<std::string> test_cells(const Comparison& c, const NestedTest& t) {
  // Variants are numbered from 1 here, as in the tables.
  std::vector<std::string> cells = {std::to_string(t.restricted + 1), std::to_string(t.general + 1),
                                    cell(t.test.chisq, 3), cell(t.test.df, 0),
                                    readable_p(t.test.pvalue)};
  // Under MLR, a negative scaled difference shows text in place of the scaling.
  if (c.scaled) cells.push_back(t.test.negative ? "negative: no test" : cell(t.test.scaling, 3));
  return cells;
}

std::string tests_heading(const Comparison& c) {
  return std::string("Nested tests") + (c.scaled ? " (Satorra-Bentler scaled difference)" : "") +
         (c.all_tests ? ": every variant against each it is nested in"
                      : ": each variant against those it is directly nested in");
}

}  // namespace

// Builds three tables joined by the variant number, then the tests, or kNoTests when there are
// none.
std::string comparison_report(const Comparison& c, const std::string& data_name) {
  const std::size_t n = c.variants.size();
  std::string text = "Compared " + std::to_string(n) + " variants of the " +
                     (c.run.model.kind == ModelKind::Bivariate ? "bivariate" : "univariate") +
                     " model at " + std::to_string(c.run.occasions) + " occasions,\nvarying " +
                     in_words(c.varied) + ", fitted to " + data_name + " by " +
                     (c.scaled ? "robust ML (MLR)" : "ML") + "\n\n";
  std::vector<std::vector<std::string>> names = {{"#", "variant", "npar", ""}},
                                        criteria = {{"#", "logl", "AIC", "BIC", "BIC2", "dAIC",
                                                     "dBIC", "w(AIC)", "w(BIC)"}},
                                        measures = {{"#", "chisq", "df", "p", "RMSEA",
                                                     "90% interval", "CFI", "TLI", "SRMR"}};
  for (std::size_t k = 0; k < n; ++k) {
    const ComparedVariant& v = c.variants[k];
    const std::string number = std::to_string(k + 1);
    names.push_back({number, v.name, std::to_string(v.npar), mark_of(c, k)});
    const std::vector<std::string> cells = variant_cells(v);
    criteria.push_back({number});
    criteria.back().insert(criteria.back().end(), cells.begin(), cells.begin() + 8);
    measures.push_back({number});
    measures.back().insert(measures.back().end(), cells.begin() + 8, cells.end());
  }
  text += aligned(names, true) + "\n" + aligned(criteria, false) + "  " + kCriteriaNote + "\n\n" +
          aligned(measures, false);
  if (c.scaled) text += std::string("  ") + kScaledNote + "\n";
  if (c.tests.empty()) return text + "\n" + kNoTests + "\n";
  text += "\n" + tests_heading(c) + "\n";
  std::vector<std::vector<std::string>> tests = {
      {"restricted", "general", "chisq diff", "df diff", "p"}};
  if (c.scaled) tests.front().push_back("scaling");
  for (const NestedTest& t : c.tests) tests.push_back(test_cells(c, t));
  return text + aligned(tests, false);
}

// One row per variant. The varied columns follow c.varied, because every variant's settings list
// the options in that order. An unfitted variant gets its measures from a default FitMeasures,
// keeps its weights, and has converged FALSE.
std::string comparison_csv(const Comparison& c) {
  std::string csv = "variant";
  for (const std::string& name : c.varied) csv += "," + name;
  csv +=
      ",npar,logl,aic,bic,bic2,chisq,df,pvalue,rmsea,rmsea.ci.lower,rmsea.ci.upper,cfi,tli,srmr,"
      "delta.aic,delta.bic,weight.aic,weight.bic,converged\n";
  for (const ComparedVariant& v : c.variants) {
    csv += quoted(v.name);
    for (const auto& setting : v.settings) csv += "," + setting.second;
    csv += "," + std::to_string(v.npar);
    const FitMeasures m = v.fitted() ? *v.outcome.measures : FitMeasures();
    for (double x : {m.logl, m.aic, m.bic, m.bic2, m.chisq, m.df, m.pvalue, m.rmsea,
                     m.rmsea_ci_lower, m.rmsea_ci_upper, m.cfi, m.tli, m.srmr, v.delta_aic,
                     v.delta_bic, v.weight_aic, v.weight_bic})
      csv += "," + csv_number(x);
    csv += v.fitted() ? ",TRUE\n" : ",FALSE\n";
  }
  return csv;
}

// Variants are named by their quoted names, not their numbers. The scaling column appears only
// under MLR.
std::string tests_csv(const Comparison& c) {
  std::string csv = std::string(kTestsHead) + (c.scaled ? ",scaling" : "") + "\n";
  for (const NestedTest& t : c.tests) {
    csv += quoted(c.variants[t.restricted].name) + "," + quoted(c.variants[t.general].name) + "," +
           csv_number(t.test.chisq) + "," + csv_number(t.test.df) + "," + csv_number(t.test.pvalue);
    csv += (c.scaled ? "," + csv_number(t.test.scaling) : "") + "\n";
  }
  return csv;
}

std::string comparison_svg(const Comparison& c) {
  // A row a variant, its name on the left; its differences from the best BIC (a dot) and AIC (a
  // ring) on a square-root scale, where 2 and 2,000 both show; the tests' arrows on the right,
  // from each restricted variant to the general one.
  constexpr double kRow = 22, kTop = 58, kWidth = 320;
  std::vector<std::string> labels;
  // The scale runs to at least 2, so a comparison whose differences are all tiny still gets an
  // axis.
  double label_width = 0, most = 2;
  for (std::size_t k = 0; k < c.variants.size(); ++k) {
    const ComparedVariant& v = c.variants[k];
    labels.push_back(std::to_string(k + 1) + "  " + v.name + (v.fitted() ? "" : " (not fitted)"));
    label_width = std::max(label_width, text_width(labels.back()));
    if (v.fitted()) most = std::max({most, v.delta_aic, v.delta_bic});
  }
  // The scale ends at a tick.
  const std::vector<double> ticks = {0, 2, 10, 50, 100, 500, 1000, 2000, 5000, 10000, 1e5, 1e6};
  // The end is rounded up to the first tick that covers the largest difference. A largest
  // difference of 37 ends the scale at 50, where at(2) lies 64 from left and at(50) lies 320.
  // Beyond 1e6 the largest difference itself is the end.
  for (double tick : ticks)
    if (most <= tick) {
      most = tick;
      break;
    }
  const double left = 16 + label_width + 16;
  auto at = [&](double delta) { return left + kWidth * std::sqrt(delta / most); };
  auto row = [&](std::size_t k) { return kTop + kRow * static_cast<double>(k); };
  Svg svg;
  svg.label({left, 20}, "Differences from the best: \u25CF BIC, \u25CB AIC (square-root scale)",
            "title", "start");
  // The axis sits half a row below the last variant.
  const double bottom = row(c.variants.size()) - kRow / 2;
  svg.add("<path class=\"axis\" d=\"" + line_d({left, bottom}, {left + kWidth, bottom}) +
          "\" stroke=\"black\"/>");
  // With the scale ending at 2000, ticks 2 and 10 (at 10 and 23) are too close to 0 to be
  // numbered. 50 (51) is numbered, 100 (72) is skipped, and 500, 1000 and 2000 are numbered.
  double labelled = -100;  // where the last tick's number stands: none closer than 28
  for (double tick : ticks) {
    if (tick > most) break;
    svg.add("<path class=\"tick\" d=\"" + line_d({at(tick), bottom}, {at(tick), kTop - 12}) +
            "\" stroke=\"#ccc\"/>");
    if (at(tick) - labelled < 28) continue;
    svg.label({at(tick), bottom + 16}, in_decimals(tick, 0), "tick");
    labelled = at(tick);
  }
  for (std::size_t k = 0; k < c.variants.size(); ++k) {
    const ComparedVariant& v = c.variants[k];
    svg.label({16, row(k) + 4}, labels[k], "variant", "start");
    if (!v.fitted()) continue;
    svg.add("<circle class=\"bic\" cx=\"" + number(at(v.delta_bic)) + "\" cy=\"" + number(row(k)) +
            "\" r=\"4.5\" fill=\"black\"/>");
    svg.add("<circle class=\"aic\" cx=\"" + number(at(v.delta_aic)) + "\" cy=\"" + number(row(k)) +
            "\" r=\"7\" fill=\"none\" stroke=\"black\"/>");
  }
  const double right = left + kWidth + 16;
  for (const NestedTest& t : c.tests) {
    const double from = row(t.restricted), to = row(t.general);
    // The curve bows further right for variants that are further apart: 10 more per row of
    // distance.
    const double reach = right + 12 + 10 * std::fabs(from - to) / kRow;
    svg.arrow("M " + number(right) + " " + number(from) + " C " + number(reach) + " " +
                  number(from) + " " + number(reach) + " " + number(to) + " " + number(right) +
                  " " + number(to),
              false, "nested");
  }
  // The SVG is extended to hold the arrows and the tick numbers before its size is read.
  svg.extend({right + 16, bottom + 28});
  return svg_document(svg.right() + 16, svg.bottom() + 8,
                      "Comparison of " + std::to_string(c.variants.size()) + " variants",
                      "Each variant's difference from the least BIC and AIC; an arrow from each "
                      "variant to one it is nested in.",
                      svg.body());
}

std::string comparison_json(const Comparison& c) {
  // A run that was not fitted answers with the single-fit JSON, which carries its problem.
  if (c.run.status != FitRun::kFitted) return fit_json(c.run);
  Json json;
  json.key("problem").string("");
  std::vector<std::string> at, variants, tests, warnings;
  for (std::size_t place : c.run.at) at.push_back(std::to_string(place));
  json.key("read").strings(c.run.read);
  json.key("at").strings(at);
  // The cases fitted: those of any variant fitted (one not identified has none).
  std::int64_t cases = 0;
  // The case count reported is the largest of any variant's.
  for (const ComparedVariant& v : c.variants) cases = std::max(cases, v.outcome.cases);
  json.key("cases").number(static_cast<std::uint64_t>(cases));
  json.key("estimator").string(c.scaled ? "robust ML (MLR)" : "ML");
  json.key("varied").strings(c.varied);
  // Warnings hold the read's checks first, then each variant's, tagged with its number and name.
  for (const std::string& w : c.run.check_warnings) warnings.push_back(printable(w));
  json.key("head").strings({"#", "variant", "npar", "logl", "AIC", "BIC", "BIC2", "dAIC", "dBIC",
                            "w(AIC)", "w(BIC)", "chisq", "df", "p", "RMSEA", "90% interval", "CFI",
                            "TLI", "SRMR"});
  for (std::size_t k = 0; k < c.variants.size(); ++k) {
    const ComparedVariant& v = c.variants[k];
    std::vector<std::string> cells = {std::to_string(k + 1), v.name, std::to_string(v.npar)};
    for (std::string& number : variant_cells(v)) cells.push_back(std::move(number));
    Json row;
    row.key("cells").strings(cells);
    row.key("mark").string(mark_of(c, k));
    row.key("fitted").number(v.fitted());
    variants.emplace_back(row.done());
    if (!v.identified)
      warnings.push_back("variant " + cells[0] + " (" + v.name +
                         "): not identified, and not fitted");
    for (const std::string& w : v.outcome.warnings)
      warnings.push_back("variant " + cells[0] + " (" + v.name + "): " + printable(w));
  }
  json.key("variants").list(variants);
  json.key("notes").strings(c.scaled ? std::vector<std::string>{kCriteriaNote, kScaledNote}
                                     : std::vector<std::string>{kCriteriaNote});
  std::vector<std::string> tests_head = {"restricted", "general", "chisq diff", "df diff", "p"};
  if (c.scaled) tests_head.emplace_back("scaling");
  json.key("testsHeading").string(c.tests.empty() ? kNoTests : tests_heading(c));
  json.key("testsHead").strings(tests_head);
  for (const NestedTest& t : c.tests) {
    Json row;
    row.key("cells").strings(test_cells(c, t));
    row.key("restricted").string(c.variants[t.restricted].name);
    row.key("general").string(c.variants[t.general].name);
    tests.emplace_back(row.done());
  }
  json.key("tests").list(tests);
  json.key("warnings").strings(warnings);
  std::vector<std::string> left_out;
  for (const std::string& left : c.left_out) left_out.push_back(printable(left));
  json.key("leftOut").strings(left_out);
  json.key("comparisonCsv").string(comparison_csv(c));
  json.key("testsCsv").string(tests_csv(c));
  json.key("svg").string(comparison_svg(c));
  return json.done();
}

// An empty start counts as a match. Otherwise the start's prefix is compared with the head, and
// sizeof − 1 leaves out the head's terminating null.
bool is_comparison_csv(std::string_view start) {
  return start.empty() || start.substr(0, sizeof kComparisonHead - 1) == kComparisonHead;
}

bool is_tests_csv(std::string_view start) {
  return start.empty() || start.substr(0, sizeof kTestsHead - 1) == kTestsHead;
}

}  // namespace ldsgen
