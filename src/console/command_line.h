// The command line: options that give the answers beforehand, draw a script's diagram, or say
// how the program is used. Read with the GNU conventions: long options with = or a separate
// value, unambiguous abbreviations, short options bundled, "--" before a name that begins
// with "-", options and the script's name in any order.
#ifndef LDSGEN_COMMAND_LINE_H_
#define LDSGEN_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "model.h"

namespace ldsgen {

struct CommandLine {
  std::optional<std::string> script, model, data, occasions;  // answers, as given
  std::optional<std::string> svg, draw, lavaan, dynamics;
  /// With --fit: the files the estimates and the fit measures go to, as CSV.
  std::optional<std::string> estimates, measures, parameters;
  /// With --fit: the file the path diagram with the estimates goes to, as SVG.
  std::optional<std::string> diagram;
  /// With --fit: how many starts to try besides the data's (--random-starts=K).
  std::optional<std::string> random_starts_given;
  int random_starts = 0;
  /// The covariates' values the dynamics are drawn at: "age=40,sex=1".
  std::optional<std::string> at;
  /// The model's names, change kinds, couplings and starting values, as read from their options.
  Model variant;
  /// The model's options as given, NAME and VALUE: the last of each, and every starting value.
  std::vector<std::pair<std::string, std::string>> model_options;
  /// With --power: the population's values (--set, --population), the question (--test,
  /// --against), the design (--cases, --missing-rate, --dropout), the test's level and the power
  /// wanted, and the file the table goes to.
  std::optional<std::string> set, population, test, against, cases, missing_rate, dropout, alpha,
      target, power_table, replications, seed;
  /// Plan a study of the model: its power to detect the values tested, asking nothing.
  bool power = false;
  bool quiet = false, help = false, version = false, no_legend = false;
  /// Fit the model to the data file and report, asking nothing.
  bool fit = false;
  /// --compare=OPTIONS: fit every combination of these model options' values, asking nothing;
  /// on --jobs threads (0: the machine's cores), the table to --comparison, the nested tests to
  /// --tests FILE, every nested pair tested with --tests=all.
  /// --variants=FILE: the variants a line each, in place of --compare's grid.
  std::optional<std::string> compare, variants, jobs_given, comparison, tests;
  unsigned jobs = 0;
  bool all_tests = false;
  std::string error;  // why the command line is refused; empty when it is taken
};

/// Reads the arguments that follow the program's name.
CommandLine read_command_line(const std::vector<std::string>& args);

/// The hint that follows every refusal of the command line.
constexpr char kTryHelp[] = "Try 'ldsgen --help' for more information.";

/// The long options' names, in the order --help lists them.
std::vector<std::string> option_names();
/// What --help prints.
std::string usage();
/// What --version prints.
std::string version_text();

}  // namespace ldsgen

#endif  // LDSGEN_COMMAND_LINE_H_
