/*
 * Plans a study's power. run_power checks the answers and the request, works out the population
 * values and the missing-data pattern shares (from rates or from a data file read as for a fit),
 * then gives each test a noncentrality per case. From that it builds analytic power rows for each
 * number of cases and, where replications are asked, Monte Carlo rows from simulated data sets
 * that are each fitted. The replications can be split into parts run apart: each part writes its
 * own as exact hexadecimal lines, and a later run that is handed all of them reads them back and
 * sums them as one run would. run.tests holds the likelihood-ratio test first and then a Wald test
 * per tested value, and every analytic row comes before any Monte Carlo row.
 */
#include "power_run.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "fit_report.h"
#include "formats.h"
#include "json.h"
#include "model_options.h"
#include "nesting.h"
#include "numbers.h"
#include "power_figure.h"
#include "words.h"

namespace ldsgen {

namespace {

// The problem is stored before the run is moved out; callers return the result at once.
PowerRun refused(PowerRun* run, std::string problem) {
  run->problem = std::move(problem);
  return std::move(*run);
}

// The tests of the question: the likelihood-ratio test, then each value's Wald test.
std::string check_request(const PowerRequest& q) {
  // Each range is written as a negated test so that a NaN fails it too.
  if (!(q.alpha > 0 && q.alpha < 1)) return "--alpha must lie between 0 and 1, such as 0.05";
  if (!(q.target > 0 && q.target < 1)) return "--target must lie between 0 and 1, such as 0.8";
  if (!(q.design.rate >= 0 && q.design.rate < 1))
    return "--missing-rate must lie from 0 up to 1, such as 0.1";
  if (!(q.design.dropout >= 0 && q.design.dropout < 1))
    return "--dropout must lie from 0 up to 1, such as 0.1";
  if (q.replications < 0 || q.replications > 100000)
    return "--replications takes a count from 1 to 100000";
  if (q.cases.empty()) return "give the numbers of cases to plan for: --cases=\"100 200 300\"";
  if (!(q.parts >= 1 && q.part >= 0 && q.part < q.parts))
    return "a part of the replications must be one of their parts";
  // Exactly one of --test and --against must be given; neither and both are refused alike.
  if (q.test.empty() == q.against.empty())
    return "say what the study is to detect: --test=KEYS (values to tell from 0) or "
           "--against=OPTION=VALUE (a restricted model to reject), one of them";
  return "";
}

std::string percent(double share) {
  return in_digits(100 * share, 3) + "%";
}

std::string design_in_words(const MissingDesign& d) {
  std::string out;
  // For example, a rate and a dropout both above 0 are joined by "; ". With neither, the text is
  // "none".
  if (d.rate > 0) out = "each value missing at random with probability " + in_digits(d.rate, 6);
  if (d.dropout > 0)
    out += std::string(out.empty() ? "" : "; ") + percent(d.dropout) +
           " of the cases still there lost at each later occasion";
  return out.empty() ? "none" : out;
}

// The replications of one number of cases this run draws (all, or its part's share), on `jobs`
// threads, each from its own seed so that they do not hang on the jobs or the parts.
std::vector<Replication> drawn(const PowerRequest& q, const PowerRun& run,
                               const std::vector<double>& values,
                               const std::vector<std::size_t>& tested, const Model* restricted,
                               std::int64_t cases, std::int64_t* counted, std::int64_t in_all) {
  // Slots are indexed by replication number across all parts. This part fills only its own slots
  // and leaves the rest default.
  std::vector<Replication> done(static_cast<std::size_t>(q.replications));
  const auto part = static_cast<std::size_t>(q.part), parts = static_cast<std::size_t>(q.parts);
  std::mutex telling;
  auto work = [&](std::size_t first, std::size_t step) {
    // With parts = 3, part = 1 and jobs = 2, thread 0 takes 1, 7, 13… and thread 1 takes 4, 10,
    // 16…, which together cover exactly this part's 1, 4, 7, 10…
    for (std::size_t r = part + first * parts; r < done.size(); r += step * parts) {
      // Stopping leaves the remaining slots as default Replications.
      if (q.search.stop && q.search.stop()) return;
      // The seed depends only on the run's seed, the number of cases and the replication's index.
      // So the same replication gets the same data whichever thread or part draws it.
      RandomStream random(replication_seed(q.seed, cases, static_cast<std::int64_t>(r)));
      const auto data = drawn_data(run.model, run.occasions, values, run.design, cases, &random);
      done[r] = replicate(run.model, run.occasions, values, data, tested, restricted, q.search);
      if (!q.progress) continue;
      // The lock guards only the shared counter and the progress call; each replication writes its
      // own slot.
      const std::lock_guard<std::mutex> lock(telling);
      q.progress(++*counted, in_all);
    }
  };
  const auto jobs = static_cast<std::size_t>(std::max(1, q.jobs));
  std::vector<std::thread> threads;
  // The calling thread does job 0 itself, so jobs = 1 starts no extra thread.
  for (std::size_t j = 1; j < jobs; ++j) threads.emplace_back(work, j, jobs);
  work(0, jobs);
  for (std::thread& t : threads) t.join();
  return done;
}

// The Monte Carlo rows of one number of cases from its replications.
std::vector<PowerRow> summed(const PowerRequest& q, const PowerRun& run,
                             const std::vector<double>& values,
                             const std::vector<std::size_t>& tested, std::int64_t cases,
                             const std::vector<Replication>& done) {
  const auto all = static_cast<double>(done.size());
  std::vector<PowerRow> rows;
  for (std::size_t t = 0; t < run.tests.size(); ++t) {
    const PowerTest& test = run.tests[t];
    PowerRow row;
    row.cases = cases;
    row.method = "monte-carlo";
    row.test = test.name;
    const double critical = chi_square_critical(test.df, q.alpha);
    // This is the square root of the 5% chi-square critical value on 1 df, about 1.96, used for
    // the 95% coverage.
    const double z95 = std::sqrt(chi_square_critical(1, 0.05));
    double fitted = 0, rejected = 0, sum = 0, squares = 0, ses = 0, covered = 0;
    for (const Replication& r : done) {
      // Row 0 is the likelihood-ratio test. It counts only replications where both models
      // converged, and it rejects where the difference statistic passes the critical value.
      if (t == 0) {
        if (!r.converged || !r.restricted_converged) continue;
        fitted += 1;
        rejected += r.chi_square > critical;
        continue;
      }
      if (!r.converged) continue;
      // The Wald rows are offset by one from the estimates, since tests[0] is the likelihood-ratio
      // test and tests[t] tests values[tested[t-1]].
      const double estimate = r.estimate[t - 1], se = r.se[t - 1];
      const double truth = values[tested[t - 1]];
      fitted += 1;
      // The Wald statistic (estimate/se)² is compared with the critical value on the test's df,
      // which is 1 for every Wald test.
      rejected += estimate * estimate / (se * se) > critical;
      sum += estimate;
      squares += estimate * estimate;
      ses += se;
      covered += std::fabs(estimate - truth) <= z95 * se;
      row.bias = truth;  // less the mean, below
    }
    // The converged share is taken over all replications, while power is taken over only those
    // that converged.
    row.converged = fitted / all;
    if (fitted > 0) {
      row.power = rejected / fitted;
      // This is the binomial standard error; for example, power 0.8 over 100 fits gives
      // √(0.16/100) = 0.04.
      row.se = std::sqrt(row.power * (1 - row.power) / fitted);
    }
    if (t > 0 && fitted > 1) {
      row.mean = sum / fitted;
      row.bias = row.mean - row.bias;
      // The sample SD from the running sums; the max with 0 keeps rounding from giving a negative
      // variance.
      row.sd = std::sqrt(std::max(0.0, (squares - fitted * row.mean * row.mean) / (fitted - 1)));
      row.mean_se = ses / fitted;
      row.coverage = covered / fitted;
    } else {
      // The likelihood-ratio row and a Wald row with fewer than two fits have no bias; the truth
      // stored in bias above is replaced here.
      row.bias = NAN;
    }
    rows.push_back(row);
  }
  return rows;
}

// A whole number from `least` to `most` as typed; false, leaving `n` alone, where it is not one.
bool whole_number(std::string_view word, double least, double most, std::int64_t* n) {
  double v = 0;
  // A fraction such as 2.5 fails, because it differs from its floor.
  if (!read_number(word, &v) || v < least || v > most || v != std::floor(v)) return false;
  *n = static_cast<std::int64_t>(v);
  return true;
}

// A part's replications as the run summing them up reads them back: a line each, its number of
// cases, its index, whether the fits converged, the statistic, the estimates and their standard
// errors, each number its double's 16 hexadecimal digits, so that none is rounded on the way.
void write_replications(std::int64_t cases, const std::vector<Replication>& done,
                        std::size_t tested, std::size_t part, std::size_t parts, std::string* out) {
  auto exact = [out](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    *out += ' ';
    // The bits are written from the highest nibble down, so reading them back in order restores
    // the same double bit for bit.
    for (int shift = 60; shift >= 0; shift -= 4) *out += "0123456789abcdef"[bits >> shift & 15];
  };
  for (std::size_t r = part; r < done.size(); r += parts) {
    const Replication& one = done[r];
    *out += std::to_string(cases) + " " + std::to_string(r) + " " + (one.converged ? "1" : "0") +
            (one.restricted_converged ? " 1" : " 0");
    exact(one.chi_square);
    // A fit that did not converge has no estimates: NaN in their places.
    for (const std::vector<double>* numbers : {&one.estimate, &one.se})
      for (std::size_t k = 0; k < tested; ++k) exact(k < numbers->size() ? (*numbers)[k] : NAN);
    *out += "\n";
  }
}

// Every part's replications, by number of cases; a problem where one is missing, doubled or
// misread.
std::map<std::int64_t, std::vector<Replication>> read_replications(
    std::string_view text, const std::vector<std::int64_t>& cases, std::int64_t replications,
    std::size_t tested, std::string* problem) {
  std::map<std::int64_t, std::vector<Replication>> out;
  std::map<std::int64_t, std::vector<bool>> seen;
  for (std::int64_t n : cases) {
    // Every listed number of cases gets a full set of slots, and the `seen` flags later prove that
    // each one was filled exactly once.
    out[n].resize(static_cast<std::size_t>(replications));
    seen[n].assign(static_cast<std::size_t>(replications), false);
  }
  auto whole = [](std::string_view word, std::int64_t* n) {
    return whole_number(word, 0, 1e15, n);
  };
  auto exact = [](std::string_view word, double* v) {
    std::uint64_t bits = 0;
    if (word.size() != 16) return false;
    for (char c : word) {
      const auto digit = std::string_view("0123456789abcdef").find(c);
      if (digit == std::string_view::npos) return false;
      bits = bits << 4 | digit;
    }
    std::memcpy(v, &bits, sizeof bits);
    return true;
  };
  for (std::string_view line : split(text, "\n")) {
    const std::vector<std::string_view> words = split(line, " ");
    std::int64_t n = 0, r = 0;
    Replication one;
    // A line is refused if its word count is wrong, its number of cases was not asked for, its
    // index is out of range or already seen, a flag is not 0/1, or any number is not 16 hex
    // digits.
    bool read = words.size() == 5 + 2 * tested && whole(words[0], &n) && whole(words[1], &r) &&
                out.count(n) > 0 && r < replications && !seen[n][static_cast<std::size_t>(r)] &&
                (words[2] == "0" || words[2] == "1") && (words[3] == "0" || words[3] == "1") &&
                exact(words[4], &one.chi_square);
    one.converged = words.size() > 2 && words[2] == "1";
    one.restricted_converged = words.size() > 3 && words[3] == "1";
    one.estimate.resize(tested);
    one.se.resize(tested);
    for (std::size_t k = 0; read && k < tested; ++k)
      read = exact(words[5 + k], &one.estimate[k]) && exact(words[5 + tested + k], &one.se[k]);
    if (!read) {
      *problem = "a part's replications can't be read back";
      return {};
    }
    seen[n][static_cast<std::size_t>(r)] = true;
    out[n][static_cast<std::size_t>(r)] = std::move(one);
  }
  // Once every line has been read, a single unfilled slot anywhere refuses the whole set.
  for (const auto& [n, had] : seen)
    if (std::find(had.begin(), had.end(), false) != had.end()) {
      *problem = "the parts' replications are not all there";
      return {};
    }
  return out;
}

}  // namespace

PowerRun run_power(const PowerRequest& q, DataSource* patterns) {
  PowerRun run;
  run.alpha = q.alpha;
  run.target = q.target;
  run.design = q.design;
  const Verdict v = judge(q.answers, q.given);
  if (!v.first().empty()) return refused(&run, v.first());
  if (std::string problem = check_request(q); !problem.empty()) return refused(&run, problem);
  run.model = v.chosen;
  run.occasions = v.occasions.value;
  const Model& m = run.model;
  // The check comes after judging so that the model refused is the one the answers chose.
  if (!m.groups.empty() || !m.covariates.empty())
    return refused(&run, "power is planned for one group without covariates");

  std::string problem;
  std::vector<std::pair<std::string, double>> given;
  // Table entries are kept only where the model has a value of that name; the values given
  // directly are appended after them.
  for (const auto& entry : q.table)
    if (!values_named(m, run.occasions, entry.first).empty()) given.push_back(entry);
  given.insert(given.end(), q.values.begin(), q.values.end());
  const std::vector<double> values =
      population_values(m, run.occasions, given, &problem, &run.defaults);
  if (!problem.empty()) return refused(&run, problem);
  if (problem = population_problem(m, run.occasions, values); !problem.empty())
    return refused(&run, problem);
  if (patterns) {
    // Missing data come either from rates or from a file's patterns, never both.
    if (q.design.rate > 0 || q.design.dropout > 0)
      return refused(&run,
                     "give the missing data by --missing-rate and --dropout or by a data "
                     "file's patterns (-d), not both");
    FitRequest read;
    read.answers = q.answers;
    read.given = q.given;
    std::shared_ptr<const FitData> data;
    // The patterns file is read with the same answers as the power model, so its columns match the
    // model's.
    const FitRun file = read_for_fit(read, *patterns, &data);
    if (file.status != FitRun::kFitted) {
      std::string why = file.problem;
      for (const std::string& reason : file.misread) why += "; " + reason;
      return refused(
          &run, "the missing-data patterns of '" + q.patterns_file + "' can't be read: " + why);
    }
    run.design.patterns = data_shares(*data);
    run.patterns_file = q.patterns_file;
  }
  const PatternShares shares = design_shares(m, run.occasions, run.design, &run.rare);
  run.patterns = shares.size();
  // The warning is given only when more than 0.1% of cases fall outside the weighed patterns. The
  // report mentions any share above 1e-9.
  if (run.rare > 1e-3)
    run.warnings.push_back("the design gives more missing-data patterns than can be weighed: the " +
                           std::to_string(run.patterns) + " commonest, holding " +
                           percent(1 - run.rare) +
                           " of the cases, stand for all, so the power is approximate");

  Noncentrality found;
  PowerTest lrt;
  lrt.name = "lrt";
  std::vector<std::size_t> tested;
  Model restricted = m;
  if (!q.test.empty()) {
    std::vector<std::string> names;
    for (const std::string& name : q.test) {
      const std::vector<std::size_t> named = values_named(m, run.occasions, name);
      if (named.empty())
        return refused(&run, "the model has no parameter named '" + name + "' to test");
      tested.insert(tested.end(), named.begin(), named.end());
      // Each tested value gets its own copy of its name, so names[k] and found.wald[k] line up
      // with tested[k] when one name covers several values.
      for (std::size_t k = 0; k < named.size(); ++k) names.push_back(name);
    }
    found = tested_noncentrality(m, run.occasions, values, shares, tested, q.search);
    std::string joined;
    for (const std::string& name : q.test) joined += (joined.empty() ? "" : ", ") + name;
    lrt.words = "the likelihood-ratio test of " + joined + " at 0";
    for (std::size_t k = 0; k < tested.size(); ++k) {
      PowerTest wald;
      wald.name = "wald:" + names[k];
      wald.words = "the Wald test of " + names[k];
      wald.df = 1;
      wald.per_case = found.wald[k];
      run.tests.push_back(wald);
    }
  } else {
    if (problem = set_model_options(&restricted, q.against); !problem.empty())
      return refused(&run, problem);
    // Decided from the two models' paths, as a comparison decides it; one with as many free
    // values or more is said to be no restriction below.
    const FitProblem general(m, run.occasions, nullptr),
        against(restricted, run.occasions, nullptr);
    if (against.group.size() < general.group.size() && !nested(against, general))
      return refused(&run,
                     "the model the options give is not nested in the population's: it is not "
                     "the population's model with some values fixed or held equal, so the "
                     "likelihood-ratio test does not compare them");
    found = against_noncentrality(m, run.occasions, values, shares, restricted, q.search);
    // A df of 0 or less means the restriction frees as many values as the population's model, or
    // more.
    if (found.df <= 0)
      return refused(&run,
                     "the model the options give has as many free values as the "
                     "population's or more: it is not a restriction of it");
    std::string joined;
    for (const auto& [name, value] : q.against)
      joined += (joined.empty() ? "" : ", ") + name + "=" + value;
    lrt.words = "the likelihood-ratio test against " + joined;
  }
  if (!found.problem.empty()) run.warnings.push_back(found.problem);
  lrt.df = found.df;
  lrt.per_case = found.lrt;
  // The likelihood-ratio test goes first, and summed() and the report both rely on tests[0] being
  // it.
  run.tests.insert(run.tests.begin(), lrt);
  for (PowerTest& t : run.tests) {
    t.smallest = smallest_cases(t.per_case, t.df, q.alpha, q.target);
    // When found.problem is already warned about, a separate warning for each test is not added.
    if (std::isnan(t.per_case) && found.problem.empty())
      run.warnings.push_back(t.words +
                             " has no power: the information at the population is "
                             "singular, so the value is not determined");
  }
  std::vector<std::int64_t> cases = q.cases;
  std::sort(cases.begin(), cases.end());
  // Sorted and with duplicates removed, so "300 100 300" plans for 100 and 300.
  cases.erase(std::unique(cases.begin(), cases.end()), cases.end());
  for (std::int64_t n : cases)
    for (const PowerTest& t : run.tests) {
      PowerRow row;
      row.cases = n;
      row.method = "analytic";
      row.test = t.name;
      // Noncentrality grows in step with the number of cases; for example, 0.05 a case at 200
      // cases gives 10.
      row.power = chi_square_power(static_cast<double>(n) * t.per_case, t.df, q.alpha);
      run.rows.push_back(row);
    }
  run.replications = q.replications;
  run.seed = q.seed;
  std::int64_t counted = 0;
  // This part's share of the replications. With 10 replications in 3 parts, parts 0, 1 and 2 draw
  // 4, 3 and 3.
  const auto share = (q.replications + q.parts - 1 - q.part) / q.parts;
  const auto all = share * static_cast<std::int64_t>(cases.size());
  std::map<std::int64_t, std::vector<Replication>> handed;
  // Handed replications are read once for all numbers of cases, and they replace drawing.
  if (!q.replicated.empty()) {
    handed = read_replications(q.replicated, cases, q.replications, tested.size(), &problem);
    if (!problem.empty()) return refused(&run, problem);
  }
  // Only an --against run has a restricted model to fit in each replication.
  const Model* against = q.against.empty() ? nullptr : &restricted;
  for (std::int64_t n : q.replications > 0 ? cases : std::vector<std::int64_t>()) {
    const std::vector<Replication> done =
        q.replicated.empty() ? drawn(q, run, values, tested, against, n, &counted, all) : handed[n];
    // A part only writes its replications out. Its rows keep just the analytic ones, and the
    // summing happens in the run that reads every part back.
    if (q.parts > 1) {
      write_replications(n, done, tested.size(), static_cast<std::size_t>(q.part),
                         static_cast<std::size_t>(q.parts), &run.replicated);
      continue;
    }
    const std::vector<PowerRow> rows = summed(q, run, values, tested, n, done);
    run.rows.insert(run.rows.end(), rows.begin(), rows.end());
  }
  return run;
}

// Parses a list of numbers of cases, separated by commas or spaces. Each word is either a whole
// number from 1 to 10⁹ or FROM:TO:STEP, which expands in order; 100:1000:50 gives 100, 150, …,
// 1000. Any bad word empties the result and sets `problem`.
std::vector<std::int64_t> read_cases(std::string_view text, std::string* problem) {
  std::vector<std::int64_t> out;
  std::string words(text);
  std::replace(words.begin(), words.end(), ',', ' ');
  auto whole = [](std::string_view w, std::int64_t* n) { return whole_number(w, 1, 1e9, n); };
  for (std::size_t at = 0; at < words.size();) {
    const std::size_t start = words.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    at = end;
    const std::size_t first = word.find(':'), second = word.find(':', first + 1);
    std::int64_t from = 0, to = 0, step = 0;
    // A word with one colon fails, since both colons are needed. STEP is at least 1, so the
    // division is defined, and it caps a range at about 10000 numbers.
    if (first == std::string::npos
            ? whole(word, &from)
            : second != std::string::npos && whole(word.substr(0, first), &from) &&
                  whole(word.substr(first + 1, second - first - 1), &to) &&
                  whole(word.substr(second + 1), &step) && from <= to &&
                  (to - from) / step < 10000) {
      for (std::int64_t n = from; n <= std::max(from, to); n += std::max<std::int64_t>(step, 1))
        out.push_back(n);
      continue;
    }
    *problem = "'" + word +
               "' is not a number of cases (a whole number from 1) nor FROM:TO:STEP such as "
               "100:1000:50";
    return {};
  }
  if (out.empty()) *problem = "give the numbers of cases to plan for, such as \"100 200 300\"";
  return out;
}

namespace {

// For each test, the smallest number of cases that reaches the target, in a sentence.
std::vector<std::string> smallest_sentences(const PowerRun& run) {
  const std::string target = "power " + in_digits(run.target, 6);
  std::vector<std::string> out;
  for (const PowerTest& t : run.tests)
    out.push_back(t.smallest > 0 ? "With " + std::to_string(t.smallest) + " cases " + t.words +
                                       " reaches " + target + "."
                                 : "No number of cases lets " + t.words + " reach " + target + ".");
  return out;
}

}  // namespace

std::string power_report(const PowerRun& run) {
  std::string out = "Power of a planned study\n" + model_in_words(run.model, run.occasions);
  out += wrapped("Missing data: " +
                     (run.patterns_file.empty() ? design_in_words(run.design)
                                                : "the missing-data patterns of " +
                                                      run.patterns_file + ", in their shares") +
                     " (" + std::to_string(run.patterns) + " missing-data pattern" +
                     (run.patterns == 1 ? "" : "s") + ")" +
                     (run.rare > 1e-9 ? "; the rarest patterns, " + percent(run.rare) +
                                            " of the cases, left out"
                                      : ""),
                 0, 99);
  if (!run.defaults.empty()) {
    std::string names;
    for (const std::string& d : run.defaults) names += (names.empty() ? "" : ", ") + d;
    out += wrapped("At their defaults (variances and loadings 1, the rest 0): " + names, 0, 99);
  }
  out += "Tests at alpha " + in_digits(run.alpha, 6) + ":\n";
  for (const PowerTest& t : run.tests)
    out += wrapped(t.name + ": " + t.words + " (df " + in_digits(t.df, 6) + ", noncentrality " +
                       (std::isnan(t.per_case) ? std::string("none") : in_digits(t.per_case, 7)) +
                       " a case)",
                   2, 99);
  // A column a test, as wide as its name.
  out += "\nAnalytic power\n   Cases";
  for (const PowerTest& t : run.tests) out += "  " + padded_left(t.name, 5);
  out += "\n";
  // Each analytic block holds one row per test for a number of cases, so stepping by the tests'
  // count lands on each block's first row. The loop ends at the first Monte Carlo row.
  for (std::size_t r = 0; r < run.rows.size() && run.rows[r].method == "analytic";
       r += run.tests.size()) {
    out += padded_left(std::to_string(run.rows[r].cases), 8);
    for (std::size_t t = 0; t < run.tests.size(); ++t) {
      const double p = run.rows[r + t].power;
      // Each column is as wide as its test's name, with at least 5 characters; the header uses the
      // same width.
      out += "  " + padded_left(readable(p), std::max<std::size_t>(run.tests[t].name.size(), 5));
    }
    out += "\n";
  }
  if (run.replications > 0) {
    out += "\n" + wrapped("Monte Carlo power: " + std::to_string(run.replications) +
                              " data sets a number of cases (seed " + std::to_string(run.seed) +
                              "), the power's standard error (SE), the share that converged; "
                              "for a Wald test the estimates' mean, bias and standard deviation "
                              "(SD), the mean standard error and the share of 95% intervals "
                              "that hold the population's value",
                          0, 99);
    std::size_t name = 4;
    for (const PowerTest& t : run.tests) name = std::max(name, t.name.size());
    const std::vector<std::pair<const char*, std::size_t>> head = {
        {"Power", 6}, {"SE", 6}, {"Conv.", 6},   {"Mean", 8},
        {"Bias", 8},  {"SD", 7}, {"Mean SE", 7}, {"Cover", 6}};
    // The Test column is as wide as the longest test name, with at least 4 characters, and the
    // names are padded to it.
    out += padded_left("Cases", 7) + "  " + std::string("Test") + std::string(name - 4, ' ');
    for (const auto& [title, width] : head) out += " " + padded_left(title, width);
    out += "\n";
    for (const PowerRow& row : run.rows) {
      if (row.method == "analytic") continue;
      out += padded_left(std::to_string(row.cases), 7) + "  " + row.test +
             std::string(name - row.test.size(), ' ');
      const double cells[] = {row.power, row.se, row.converged, row.mean,
                              row.bias,  row.sd, row.mean_se,   row.coverage};
      std::string line;
      for (std::size_t c = 0; c < head.size(); ++c)
        line += " " + padded_left(readable(cells[c]), head[c].second);
      // Trailing padding is cut, so a row whose last cells are empty ends at its last number.
      out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
    }
  }
  out += "\n";
  for (const std::string& sentence : smallest_sentences(run)) out += wrapped(sentence, 0, 99);
  return out;
}

std::string power_figure(const PowerRun& run) {
  // The curves span the smallest to the largest number of cases in any row.
  double least = INFINITY, most = 0;
  for (const PowerRow& row : run.rows) {
    least = std::min(least, static_cast<double>(row.cases));
    most = std::max(most, static_cast<double>(row.cases));
  }
  // One number of cases: a curve about it.
  if (least == most) {
    // For example, a single 200 cases gives a curve from 100 to 400; least never drops below 1.
    least = std::max(1.0, least / 2);
    most *= 2;
  }
  std::vector<PowerCurve> curves;
  for (const PowerTest& t : run.tests) {
    PowerCurve c;
    c.name = t.name;
    c.words = t.words;
    c.reached = static_cast<double>(t.smallest);
    // Each curve has 101 evenly spaced points. A test whose noncentrality is NaN gets no curve,
    // only its Monte Carlo points.
    for (int k = 0; k <= 100 && !std::isnan(t.per_case); ++k) {
      const double n = least + (most - least) * k / 100;
      c.cases.push_back(n);
      c.power.push_back(chi_square_power(n * t.per_case, t.df, run.alpha));
    }
    for (const PowerRow& row : run.rows)
      if (row.method != "analytic" && row.test == t.name) {
        c.points.push_back(static_cast<double>(row.cases));
        c.estimate.push_back(row.power);
        // A normal 95% interval around each Monte Carlo power, clipped to [0, 1].
        c.lower.push_back(std::max(0.0, row.power - 1.959963985 * row.se));
        c.upper.push_back(std::min(1.0, row.power + 1.959963985 * row.se));
      }
    curves.push_back(c);
  }
  return power_svg("Power over the number of cases, alpha " + in_digits(run.alpha, 6), curves,
                   run.target);
}

std::string power_csv(const PowerRun& run) {
  std::string csv = std::string(kPowerHead) + "\n";
  // NaN cells are empty, matching the tables' rule for numbers that can't be computed.
  auto cell = [](double v) { return std::isnan(v) ? std::string() : ten_digits(v); };
  for (const PowerRow& r : run.rows)
    csv += std::to_string(r.cases) + "," + r.method + "," + r.test + "," + cell(r.power) + "," +
           cell(r.se) + "," + cell(r.converged) + "\n";
  return csv;
}

std::string power_json(const PowerRun& run) {
  Json json;
  json.key("problem").string(printable(run.problem));
  // A refused run's JSON holds only its problem.
  if (!run.problem.empty()) return json.done();
  std::vector<std::string> tests, rows;
  for (const PowerTest& t : run.tests) {
    Json test;
    test.key("name").string(t.name);
    test.key("words").string(t.words);
    test.key("df").string(in_digits(t.df, 6));
    test.key("smallest").number(static_cast<std::uint64_t>(t.smallest));
    tests.emplace_back(test.done());
  }
  json.key("tests").list(tests);
  // The numbers as the report gives them: a number that can't be computed is empty.
  for (const PowerRow& r : run.rows) {
    Json row;
    row.key("cases").number(static_cast<std::uint64_t>(r.cases));
    row.key("method").string(r.method);
    row.key("test").string(r.test);
    const std::pair<const char*, double> cells[] = {
        {"power", r.power}, {"se", r.se}, {"converged", r.converged}, {"mean", r.mean},
        {"bias", r.bias},   {"sd", r.sd}, {"meanSe", r.mean_se},      {"coverage", r.coverage}};
    for (const auto& [name, value] : cells) row.key(name).string(readable(value));
    rows.emplace_back(row.done());
  }
  json.key("rows").list(rows);
  json.key("replications").number(static_cast<std::uint64_t>(run.replications));
  json.key("smallest").strings(smallest_sentences(run));
  std::vector<std::string> warnings;
  for (const std::string& w : run.warnings) warnings.push_back(printable(w));
  json.key("warnings").strings(warnings);
  json.key("report").string(power_report(run));
  json.key("csv").string(power_csv(run));
  json.key("svg").string(power_figure(run));
  json.key("replicated").string(run.replicated);
  return json.done();
}

bool is_power_csv(std::string_view start) {
  // Unlike the fit tables' check, an empty start does not match here.
  return start.substr(0, sizeof(kPowerHead) - 1) == kPowerHead;
}

}  // namespace ldsgen
