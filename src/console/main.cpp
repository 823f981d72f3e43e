// ldsgen: asks for the answers not given on the command line and writes an Mplus script for a
// latent difference score model; or draws the path diagram of an existing script.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <new>
#include <optional>
#include <thread>

#include "answers.h"
#include "command_line.h"
#include "compare.h"
#include "console.h"
#include "data_file.h"
#include "dialogue.h"
#include "dynamics_figure.h"
#include "fit_report.h"
#include "fit_run.h"
#include "fit_tables.h"
#include "lavaan_writer.h"
#include "model_checks.h"
#include "mplus_output.h"
#include "numbers.h"
#include "output_file.h"
#include "path_diagram.h"
#include "population_table.h"
#include "power_run.h"
#include "request.h"
#include "words.h"

namespace {

using ldsgen::printable;

// Every message line goes to standard error in one write.
void say(const std::string& line) {
  ldsgen::say(std::cerr, line);
}

// A refusal of the command line: status 2, with the hint.
int usage_error(const std::string& problem) {
  say("ldsgen: " + printable(problem));
  say(ldsgen::kTryHelp);
  return 2;
}

// The files written beside a script: what they are called in messages, how they are opened.
struct Beside {
  const char* what;  // "diagram file"
  const char* not_ours;
  ldsgen::OpenedScript (*open)(const std::string& name);
  ldsgen::OpenedScript (*check)(const std::string& name);  // before anything is written
};
const Beside kSvg{"diagram file", "it is not a diagram ldsgen drew, and is left as it is",
                  ldsgen::open_svg_file,
                  [](const std::string& name) { return ldsgen::check_output_file(name, true); }};
const Beside kLavaan{"R script", "it is not an R script ldsgen wrote, and is left as it is",
                     ldsgen::open_lavaan_file, [](const std::string& name) {
                       return ldsgen::check_output_file(name, false);
                     }};
const Beside kEstimates{"table of estimates",
                        "it is not a table of estimates ldsgen wrote, and is left as it is",
                        ldsgen::open_estimates_file, ldsgen::check_estimates_file};
const Beside kMeasures{"table of fit measures",
                       "it is not a table of fit measures ldsgen wrote, and is left as it is",
                       ldsgen::open_measures_file, ldsgen::check_measures_file};
const Beside kPower{"table of power",
                    "it is not a table of power ldsgen wrote, and is left as it is",
                    ldsgen::open_power_file, ldsgen::check_power_file};
const Beside kParameters{"table of parameters",
                         "it is not a table of parameters ldsgen wrote, and is left as it is",
                         ldsgen::open_parameters_file, ldsgen::check_parameters_file};

const Beside kComparison{"table of variants",
                         "it is not a table of variants ldsgen wrote, and is left as it is",
                         ldsgen::open_comparison_file, ldsgen::check_comparison_file};
const Beside kTests{"table of nested tests",
                    "it is not a table of nested tests ldsgen wrote, and is left as it is",
                    ldsgen::open_tests_file, ldsgen::check_tests_file};

// Why a file beside the script could not be opened.
std::string not_opened(const Beside& kind, const std::string& name,
                       const ldsgen::OpenedScript& opened) {
  return std::string("cannot write ") + kind.what + " '" + printable(name) +
         "': " + (opened.status == ldsgen::OpenedScript::kNotAScript ? kind.not_ours : opened.why);
}

// Stores a file beside the script with the same care as a script: the text `write` gives it.
int store(const Beside& kind, const std::string& name,
          const std::function<void(ldsgen::ScriptWriter&)>& write) {
  ldsgen::OpenedScript opened = kind.open(name);
  for (const std::string& note : opened.notes) say("ldsgen: " + note);
  if (opened.status != ldsgen::OpenedScript::kOpened) {
    say("ldsgen: " + not_opened(kind, name, opened));
    return 1;
  }
  std::string why;
  ldsgen::ScriptWriter w(opened.file->sink());
  write(w);
  if (!w.flush()) {
    why = w.error();
  } else if (opened.file->commit(&why)) {
    return 0;
  }
  say(std::string("ldsgen: cannot write ") + kind.what + " '" + printable(name) + "': " + why);
  return 1;
}

int store_svg(const std::string& name, const std::string& svg) {
  return store(kSvg, name, [&](ldsgen::ScriptWriter& w) { w.part(std::string_view(svg)); });
}

// A file read a block at a time, so that a file of any size is read in little memory.
class Blocks {
 public:
  explicit Blocks(const std::string& path) : path_(path), in_(path, std::ios::binary) {}
  // The next block; false at the end of the file or when it can't be opened or read.
  bool next(std::string_view* block) {
    if (!in_) return false;
    in_.read(block_.data(), static_cast<std::streamsize>(block_.size()));
    // A read that fails (a folder, a disk that fails) is no end of the file.
    if (in_.bad()) failed_ = errno;
    *block = std::string_view(block_.data(), static_cast<std::size_t>(in_.gcount()));
    return !failed_ && !block->empty();
  }
  // Why the file could not be opened or read, as a message says it; empty where it could.
  std::string problem() const {
    if (failed_) return "cannot read '" + printable(path_) + "': " + std::strerror(failed_);
    return opened_ ? "" : "cannot read '" + printable(path_) + "'";
  }

 private:
  std::string path_;
  std::ifstream in_;
  bool opened_ = static_cast<bool>(in_);
  std::string block_ = std::string(1 << 16, '\0');
  int failed_ = 0;
};

// Hands a file to a reader a block at a time. False, having said so, when it can't be opened
// or read.
template <typename Reader>
bool read_in_blocks(const std::string& path, Reader* reader) {
  Blocks file(path);
  std::string_view block;
  while (file.next(&block)) reader->text(block);
  if (file.problem().empty()) return true;
  say("ldsgen: " + file.problem());
  return false;
}

// The data file of a fit, read from its start each time the fit asks.
class FileSource : public ldsgen::DataSource {
 public:
  explicit FileSource(const std::string& path) : path_(path) {}
  bool read(const std::function<bool(std::string_view)>& take, std::string* error) override {
    Blocks file(path_);
    std::string_view block;
    while (file.next(&block))
      if (!take(block)) return true;
    *error = file.problem();
    return error->empty();
  }

 private:
  std::string path_;
};

// Draws the diagram of an existing script.
int draw(const std::string& script, const std::optional<std::string>& svg_name, bool legend) {
  ldsgen::DiagramReader reader;
  if (!read_in_blocks(script, &reader)) return 1;
  reader.end();
  if (!reader.any()) {
    say("ldsgen: '" + printable(script) + "' is not a script: it has no MODEL statements to draw");
    return 1;
  }
  for (const std::string& u : reader.unknown())
    say("ldsgen: not drawn, not understood: " + printable(u));
  const std::string svg = reader.svg(legend);
  if (svg_name) return store_svg(*svg_name, svg);
  ldsgen::binary_output();
  std::cout << svg << std::flush;
  return std::cout ? 0 : 1;
}

// Writes what the estimates of an Mplus output say about change: the trajectory table to
// standard output, the figure to `svg_name` if given.
int dynamics(const std::string& output, const std::optional<std::string>& svg_name,
             std::optional<std::int64_t> occasions, const std::optional<std::string>& at,
             bool quiet) {
  ldsgen::OutputReader reader;
  if (!read_in_blocks(output, &reader)) return 1;
  ldsgen::MplusResults r = reader.end();
  const std::string shown = "'" + printable(output) + "'";
  if (!r.error.empty()) {
    say("ldsgen: cannot read the dynamics from " + shown + ": " + printable(r.error));
    return 1;
  }
  if (const std::string problem = at ? ldsgen::take_covariates_at(&r, *at) : ""; !problem.empty()) {
    return usage_error(problem);
  }
  for (const std::string& note : r.notes) say("ldsgen: note: " + note);
  const std::vector<std::string> absent = ldsgen::lacking(r);
  if (!quiet) {
    say("ldsgen: read from " + shown + ": " + ldsgen::meanings(r.model, r.read));
  }
  if (!absent.empty())
    say("ldsgen: warning: " + shown + " lacks " + ldsgen::meanings(r.model, absent) +
        ": the levels are drawn without bands where they need them");
  const std::int64_t count = occasions.value_or(r.occasions);
  if (const std::string problem = ldsgen::dynamics_count_problem(count); !problem.empty()) {
    say("ldsgen: cannot draw the dynamics of " + shown + ": " + problem +
        (occasions ? "" : ": give fewer with -n"));
    return 1;
  }
  if (const std::string warning = ldsgen::covariance_warning(r.model, r.values); !warning.empty())
    say("ldsgen: warning: " + shown + ": " + warning);
  std::string svg, csv;
  if (r.groups.empty()) {
    const ldsgen::Trajectory t = ldsgen::trajectory(r.model, r.values, count);
    svg = svg_name ? ldsgen::dynamics_svg(r.model, r.values, t) : "";
    csv = ldsgen::trajectory_csv(r.model, t);
  } else {
    const ldsgen::GroupsDrawn drawn =
        ldsgen::draw_groups(r.model, r.groups, count, svg_name.has_value());
    svg = drawn.svg;
    csv = drawn.csv;
  }
  if (svg_name && store_svg(*svg_name, svg) != 0) return 1;
  ldsgen::binary_output();
  std::cout << csv << std::flush;
  return std::cout ? 0 : 1;
}

// The files a run writes, refused before it, as a script's are: a run of minutes is not lost to
// a folder that is not there, and one file is not written over by another. Status 2 where one
// is refused, else 0.
using Outputs = std::initializer_list<std::pair<const Beside*, const std::optional<std::string>*>>;
int refused_outputs(Outputs outputs, const char* run) {
  std::vector<std::string> identities;
  for (const auto& [kind, name] : outputs) {
    if (!*name) continue;
    const ldsgen::OpenedScript check = kind->check(**name);
    if (check.status != ldsgen::OpenedScript::kOpened)
      return usage_error(not_opened(*kind, **name, check));
    const std::string identity = ldsgen::file_identity(**name);
    if (std::find(identities.begin(), identities.end(), identity) != identities.end())
      return usage_error(std::string("two of the files the ") + run +
                         " writes would be one file, '" + printable(**name) +
                         "': give them names of their own");
    identities.push_back(identity);
  }
  return 0;
}

// What a run says of its answers and data file before its results: status 2 where the answers
// are refused, 1 where the file can't be read; else -1, the check's reasons, warnings and advice
// said.
int said_before_results(const ldsgen::FitRun& run, const std::string& shown) {
  if (run.status == ldsgen::FitRun::kAnswers) return usage_error(run.problem);
  if (run.status == ldsgen::FitRun::kUnread) {
    say("ldsgen: " + run.problem);
    return 1;
  }
  for (const std::string& why : run.misread) say("ldsgen: " + shown + ": " + printable(why));
  for (const std::string& warning : run.check_warnings)
    say("ldsgen: warning: " + shown + ": " + printable(warning));
  for (const std::string& advice : run.advice) say("ldsgen: " + shown + ": " + printable(advice));
  return -1;
}

// Fits the model of the options to the whole data file and prints the log-likelihood and the
// estimates: status 1 where the file can't be read or the fit does not converge.
int fit(const ldsgen::CommandLine& line) {
  if (const int refused = refused_outputs({{&kSvg, &line.svg},
                                           {&kEstimates, &line.estimates},
                                           {&kMeasures, &line.measures},
                                           {&kParameters, &line.parameters},
                                           {&kSvg, &line.diagram}},
                                          "fit"))
    return refused;

  // The fit of the model of the options to the file, said as the console says it.
  ldsgen::FitRequest request;
  request.answers = {std::nullopt, line.model, std::nullopt, line.occasions, line.variant};
  request.options.figure = line.svg.has_value();
  request.options.diagram = line.diagram.has_value();
  request.options.random_starts = line.random_starts;
  FileSource source(*line.data);
  // Memory for the data's patterns and the model's matrices can run out: said, not a crash.
  std::optional<ldsgen::FitRun> fitted;
  try {
    fitted = ldsgen::run_fit(request, source);
  } catch (const std::bad_alloc&) {
    say("ldsgen: not enough memory to fit the model to '" + printable(*line.data) + "'");
    return 1;
  }
  const ldsgen::FitRun& run = *fitted;
  const ldsgen::FitOutcome& o = run.outcome;
  const std::string shown = printable(*line.data);
  if (const int status = said_before_results(run, shown); status >= 0) return status;
  if (run.status == ldsgen::FitRun::kFitted)
    std::cout << ldsgen::fit_report(o, run.model, run.occasions, shown) << std::flush;
  for (const std::string& warning : o.warnings) say("ldsgen: warning: " + printable(warning));
  // A diagram of estimates that are not the fit's maximum would be taken for one: none is drawn.
  const std::string undrawn =
      line.diagram ? "ldsgen: the diagram '" + printable(*line.diagram) + "' is not written: " : "";
  if (run.status == ldsgen::FitRun::kRefused) {
    say("ldsgen: " + shown + ": " + printable(run.problem));
    if (line.diagram) say(undrawn + "the data were not fitted");
    return 1;
  }
  if (!o.converged) {
    if (line.diagram) say(undrawn + "the fit did not converge");
    return 1;
  }
  // The dynamics the fit says, from its values in full: the figure of the expected change.
  if (line.svg && store_svg(*line.svg, o.svg) != 0) return 1;
  if (line.diagram && store_svg(*line.diagram, o.diagram) != 0) return 1;
  auto table = [](const Beside& kind, const std::string& name, const std::string& text) {
    return store(kind, name, [&](ldsgen::ScriptWriter& w) { w.part(std::string_view(text)); });
  };
  if (line.estimates && table(kEstimates, *line.estimates, ldsgen::estimates_csv(o)) != 0) return 1;
  const bool unwritten =
      (line.measures && table(kMeasures, *line.measures, ldsgen::measures_csv(o)) != 0) ||
      (line.parameters && table(kParameters, *line.parameters, ldsgen::parameters_csv(o)) != 0);
  if (unwritten) return 1;
  return std::cout ? 0 : 1;
}

// A number given to an option of --power: NaN where it is none.
double option_number(const std::optional<std::string>& text, double otherwise) {
  double value = otherwise;
  if (text && !ldsgen::read_number(*text, &value)) return NAN;
  return value;
}

// Plans a study of the model: the power of the tests of the question at each number of cases,
// printed, and as CSV where asked. Status 2 where the plan is refused, 1 where the table can't
// be written.
int power(const ldsgen::CommandLine& line) {
  if (const int refused =
          refused_outputs({{&kSvg, &line.svg}, {&kPower, &line.power_table}}, "plan"))
    return refused;
  ldsgen::PowerRequest request;
  request.answers = {std::nullopt, line.model, std::nullopt, line.occasions, line.variant};
  std::string problem;
  if (line.population) {
    const ldsgen::DataBeginning table = ldsgen::read_data_beginning(*line.population);
    if (table.status != ldsgen::DataBeginning::kRead || !table.whole)
      return usage_error("cannot read the population's values from '" +
                         printable(*line.population) + "': " +
                         (table.status == ldsgen::DataBeginning::kAbsent ? "there is no such file"
                          : table.whole                                  ? table.why
                                        : "it is larger than a table of parameters"));
    request.table = ldsgen::read_population_table(table.text, &problem);
    if (!problem.empty())
      return usage_error("cannot read the population's values from '" +
                         printable(*line.population) + "': " + problem);
  }
  if (line.set) {
    request.values = ldsgen::read_settings(*line.set, &problem);
    if (!problem.empty()) return usage_error("--set: " + problem);
  }
  if (line.test)
    for (std::string_view word : ldsgen::split(*line.test, ", ")) request.test.emplace_back(word);
  if (line.against) {
    const auto pairs = ldsgen::read_pairs(*line.against, &problem);
    if (!problem.empty()) return usage_error("--against: " + problem);
    request.against = pairs;
  }
  request.cases = ldsgen::read_cases(line.cases.value_or(""), &problem);
  if (!problem.empty()) return usage_error("--cases: " + problem);
  request.design.rate = option_number(line.missing_rate, 0);
  request.design.dropout = option_number(line.dropout, 0);
  request.alpha = option_number(line.alpha, 0.05);
  request.target = option_number(line.target, 0.8);
  // Counts read as numbers: a count that is not one is refused by the plan, as below 0 or
  // fractional.
  const double replications = option_number(line.replications, 0);
  const double seed = option_number(line.seed, 1);
  if (!(replications >= 0 && replications <= 100000 && replications == std::floor(replications)))
    return usage_error("--replications takes a count from 1 to 100000");
  if (!(seed >= 0 && seed < 1e15 && seed == std::floor(seed)))
    return usage_error("--seed takes a whole number from 0");
  request.replications = static_cast<std::int64_t>(replications);
  request.seed = static_cast<std::uint64_t>(seed);
  request.jobs = static_cast<int>(
      line.jobs > 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency()));
  std::optional<FileSource> patterns;
  if (line.data) {
    patterns.emplace(*line.data);
    request.patterns_file = printable(*line.data);
  }
  const ldsgen::PowerRun run = ldsgen::run_power(request, patterns ? &*patterns : nullptr);
  if (!run.problem.empty()) return usage_error(run.problem);
  std::cout << ldsgen::power_report(run) << std::flush;
  for (const std::string& warning : run.warnings) say("ldsgen: warning: " + printable(warning));
  const std::string csv = line.power_table ? ldsgen::power_csv(run) : "";
  const bool unwritten =
      (line.svg && store_svg(*line.svg, ldsgen::power_figure(run)) != 0) ||
      (line.power_table && store(kPower, *line.power_table, [&](ldsgen::ScriptWriter& w) {
                             w.part(std::string_view(csv));
                           }) != 0);
  return unwritten || !std::cout ? 1 : 0;
}

// Fits every variant the comparison names to the whole data file and prints their table and
// the nested tests: status 1 where the file can't be read or no variant converged.
int compare(const ldsgen::CommandLine& line) {
  if (const int refused = refused_outputs(
          {{&kComparison, &line.comparison}, {&kTests, &line.tests}, {&kSvg, &line.svg}},
          "comparison"))
    return refused;
  ldsgen::CompareRequest request;
  request.fit.answers = {std::nullopt, line.model, std::nullopt, line.occasions, line.variant};
  request.options = line.model_options;
  request.vary = *line.compare;
  if (line.variants) {
    struct {
      std::string all;
      void text(std::string_view block) { all.append(block); }
    } listed;
    if (!read_in_blocks(*line.variants, &listed)) return 1;
    request.variants = listed.all;
  }
  request.fit_options.random_starts = line.random_starts;
  request.jobs = line.jobs > 0 ? line.jobs : std::max(1u, std::thread::hardware_concurrency());
  request.all_tests = line.all_tests;
  FileSource source(*line.data);
  std::optional<ldsgen::Comparison> compared;
  try {
    compared = ldsgen::run_compare(request, source);
  } catch (const std::bad_alloc&) {
    say("ldsgen: not enough memory to fit the variants to '" + printable(*line.data) + "'");
    return 1;
  }
  const ldsgen::Comparison& c = *compared;
  const ldsgen::FitRun& run = c.run;
  const std::string shown = printable(*line.data);
  if (const int status = said_before_results(run, shown); status >= 0) return status;
  if (run.status == ldsgen::FitRun::kRefused) {
    say("ldsgen: " + shown + ": " + printable(run.problem));
    return 1;
  }
  for (const std::string& left : c.left_out)
    say("ldsgen: left out, not fitted together: " + printable(left));
  std::cout << ldsgen::comparison_report(c, shown) << std::flush;
  // A warning every variant gives is said once; another with the variant it is of.
  const auto& first = c.variants.front().outcome.warnings;
  for (const std::string& warning : first) {
    const bool everywhere = std::all_of(c.variants.begin(), c.variants.end(), [&](const auto& v) {
      return std::find(v.outcome.warnings.begin(), v.outcome.warnings.end(), warning) !=
             v.outcome.warnings.end();
    });
    if (everywhere) say("ldsgen: warning: " + printable(warning));
  }
  bool any = false;
  for (std::size_t k = 0; k < c.variants.size(); ++k) {
    const ldsgen::ComparedVariant& v = c.variants[k];
    any = any || v.fitted();
    const std::string which = "variant " + std::to_string(k + 1) + " (" + v.name + "): ";
    if (!v.identified) say("ldsgen: warning: " + which + "not identified, and not fitted");
    for (const std::string& warning : v.outcome.warnings) {
      const bool everywhere =
          std::all_of(c.variants.begin(), c.variants.end(), [&](const auto& other) {
            return std::find(other.outcome.warnings.begin(), other.outcome.warnings.end(),
                             warning) != other.outcome.warnings.end();
          });
      if (!everywhere) say("ldsgen: warning: " + which + printable(warning));
    }
  }
  if (!any) {
    say("ldsgen: no variant was fitted: none is both identified and converged");
    return 1;
  }
  auto table = [](const Beside& kind, const std::string& name, const std::string& text) {
    return store(kind, name, [&](ldsgen::ScriptWriter& w) { w.part(std::string_view(text)); });
  };
  const bool unwritten =
      (line.comparison && table(kComparison, *line.comparison, ldsgen::comparison_csv(c)) != 0) ||
      (line.tests && table(kTests, *line.tests, ldsgen::tests_csv(c)) != 0) ||
      (line.svg && store_svg(*line.svg, ldsgen::comparison_svg(c)) != 0);
  if (unwritten) return 1;
  return std::cout ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ldsgen::open_standard_descriptors();
  // Answers are read byte by byte; without stdio's locking per byte a runaway answer of
  // gigabytes is refused in seconds.
  std::ios::sync_with_stdio(false);
  const ldsgen::CommandLine line = ldsgen::read_command_line(ldsgen::arguments(argc, argv));
  if (!line.error.empty()) {
    return usage_error(line.error);
  }
  if (line.help || line.version) {
    std::cout << (line.help ? ldsgen::usage() : ldsgen::version_text()) << std::flush;
    return 0;
  }
  if (line.draw) return draw(*line.draw, line.svg, !line.no_legend);
  if (line.fit) return fit(line);
  if (line.compare) return compare(line);
  if (line.power) return power(line);
  if (line.dynamics) {
    std::optional<std::int64_t> occasions;
    if (line.occasions) {
      const ldsgen::Occasions n = ldsgen::occasions_field(*line.occasions);
      if (!n.problem.empty()) {
        return usage_error(n.problem);
      }
      if (const std::string problem = ldsgen::dynamics_count_problem(n.value); !problem.empty()) {
        return usage_error(problem);
      }
      occasions = n.value;
    }
    return dynamics(*line.dynamics, line.svg, occasions, line.at, line.quiet);
  }

  if (line.variant.missing == "NA")
    return usage_error(
        "the missing-value code NA is read by --fit alone: Mplus takes no such code");
  ldsgen::DialogueSetup setup;
  setup.create = ldsgen::open_script_file;
  setup.encode = ldsgen::data_name_for_mplus;
  setup.script = line.script;
  setup.model = line.model;
  setup.data = line.data;
  setup.occasions = line.occasions;
  setup.quiet = line.quiet;
  setup.variant = line.variant;
  setup.read_data = ldsgen::read_data_beginning;
  ldsgen::DiagramReader diagram;
  ldsgen::TakenAnswers taken;
  // A name for a file beside the script that can't be taken is refused before any question, as
  // are two files at one place: the second would replace the first.
  std::vector<std::pair<std::string, const Beside*>> outputs;  // by identity
  for (const auto& [kind, name] : {std::pair{&kSvg, &line.svg}, {&kLavaan, &line.lavaan}}) {
    if (!*name) continue;
    ldsgen::OpenedScript check = kind->check(**name);
    if (check.status != ldsgen::OpenedScript::kOpened) {
      return usage_error(not_opened(*kind, **name, check));
    }
    const std::string identity = ldsgen::file_identity(**name);
    if (!outputs.empty() && outputs[0].first == identity) {
      return usage_error("the diagram file and the R script would be one file, '" +
                         printable(**name) + "': give them names of their own");
    }
    outputs.emplace_back(identity, kind);
  }
  setup.reserved = [&outputs](const std::string& script) -> std::string {
    const std::string identity = ldsgen::file_identity(script);
    for (const auto& [taken, kind] : outputs)
      if (taken == identity)
        return "'" + printable(script) + "' is where the " + kind->what +
               " goes: the script needs a name of its own";
    return "";
  };
  if (line.svg) setup.diagram = &diagram;
  setup.taken = &taken;
  const std::unique_ptr<std::streambuf> console = ldsgen::console_input();
  std::istream in(console ? console.get() : std::cin.rdbuf());
  int status = ldsgen::run_dialogue(in, std::cout, std::cerr, setup);
  if (status == 0 && line.svg) status = store_svg(*line.svg, diagram.svg(!line.no_legend));
  if (status == 0 && line.lavaan) {
    // The R script reads a header line as the columns' names, as the fit does; R opens the
    // data file from where it runs.
    const ldsgen::DataBeginning data =
        ldsgen::read_data_beginning(ldsgen::data_path("", taken.data_file));
    const bool header =
        ldsgen::check_data(data, taken.model, taken.occasions, ldsgen::DataUse::kFit).header;
    status = store(kLavaan, *line.lavaan, [&](ldsgen::ScriptWriter& w) {
      ldsgen::write_lavaan_script(w, taken.model, taken.data_file, taken.occasions, header);
    });
  }
  return status;
}
