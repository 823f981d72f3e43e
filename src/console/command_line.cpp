/*
 * Parses the console's arguments into a CommandLine. A table built once maps each long name and
 * letter either to the member its value fills or the flag it sets, or marks it as a model option
 * kept by name with its value. read_command_line reads long options (with "=", or with the next
 * word, or by an unambiguous prefix), bundled short letters and "--". It then checks which options
 * may go together and the counts given for jobs and random starts, and finally hands the model
 * options to set_model_options. option_names and the model and data parts of usage come from the
 * same table.
 */
#include "command_line.h"

#include <algorithm>

#include "model_options.h"

#ifndef LDSGEN_VERSION
// A build that defines no version gets this text; the definition must be a string literal, since
// version_text joins it to adjacent literals.
#define LDSGEN_VERSION "unknown"
#endif

namespace ldsgen {

namespace {

// A console option; one with neither an answer nor a flag is a model option.
struct Option {
  const char* name;
  char letter;  // 0: none
  bool value;   // takes a value
  // The CommandLine member that receives the value. take() tries it before flag; a model option
  // leaves both null.
  std::optional<std::string> CommandLine::*answer;
  bool CommandLine::*flag;
};

// The console's own options, then the model's (from their table) before the outputs', as --help
// lists them.
const std::vector<Option>& options() {
  // Built on the first call and kept; the order of its entries is the order find_long reports
  // ambiguous prefixes in and the order option_names returns.
  static const std::vector<Option> all = [] {
    std::vector<Option> o = {
        {"model", 'm', true, &CommandLine::model, nullptr},
        {"data", 'd', true, &CommandLine::data, nullptr},
        {"occasions", 'n', true, &CommandLine::occasions, nullptr},
    };
    // Model options get no letter, and they take a value only where their table entry names one.
    for (const ModelOption& m : model_options())
      o.push_back({m.name, 0, m.value != nullptr, nullptr, nullptr});
    o.insert(o.end(), {
                          {"svg", 0, true, &CommandLine::svg, nullptr},
                          {"no-legend", 0, false, nullptr, &CommandLine::no_legend},
                          {"lavaan", 0, true, &CommandLine::lavaan, nullptr},
                          {"draw", 0, true, &CommandLine::draw, nullptr},
                          {"dynamics", 0, true, &CommandLine::dynamics, nullptr},
                          {"at", 0, true, &CommandLine::at, nullptr},
                          {"fit", 0, false, nullptr, &CommandLine::fit},
                          {"estimates", 0, true, &CommandLine::estimates, nullptr},
                          {"measures", 0, true, &CommandLine::measures, nullptr},
                          {"random-starts", 0, true, &CommandLine::random_starts_given, nullptr},
                          {"parameters", 0, true, &CommandLine::parameters, nullptr},
                          {"diagram", 0, true, &CommandLine::diagram, nullptr},
                          {"power", 0, false, nullptr, &CommandLine::power},
                          {"set", 0, true, &CommandLine::set, nullptr},
                          {"population", 0, true, &CommandLine::population, nullptr},
                          {"test", 0, true, &CommandLine::test, nullptr},
                          {"against", 0, true, &CommandLine::against, nullptr},
                          {"cases", 0, true, &CommandLine::cases, nullptr},
                          {"missing-rate", 0, true, &CommandLine::missing_rate, nullptr},
                          {"dropout", 0, true, &CommandLine::dropout, nullptr},
                          {"alpha", 0, true, &CommandLine::alpha, nullptr},
                          {"target", 0, true, &CommandLine::target, nullptr},
                          {"power-table", 0, true, &CommandLine::power_table, nullptr},
                          {"replications", 0, true, &CommandLine::replications, nullptr},
                          {"seed", 0, true, &CommandLine::seed, nullptr},
                          {"compare", 0, true, &CommandLine::compare, nullptr},
                          {"variants", 0, true, &CommandLine::variants, nullptr},
                          {"jobs", 0, true, &CommandLine::jobs_given, nullptr},
                          {"comparison", 0, true, &CommandLine::comparison, nullptr},
                          {"tests", 0, true, &CommandLine::tests, nullptr},
                          {"quiet", 'q', false, nullptr, &CommandLine::quiet},
                          {"help", 'h', false, nullptr, &CommandLine::help},
                          {"version", 'V', false, nullptr, &CommandLine::version},
                      });
    return o;
  }();
  return all;
}

void take(CommandLine* line, const Option& option, const std::string& value) {
  // "--tests=all" sets all_tests and leaves tests unset, so the later checks must look at both
  // members.
  if (option.answer == &CommandLine::tests && value == "all") {
    line->all_tests = true;  // which tests; a file's name is any other value
  } else if (option.answer) {
    line->*option.answer = value;
  } else if (option.flag) {
    line->*option.flag = true;
  } else {
    // A model option given again replaces its value, but for starting values, which add up.
    auto& given = line->model_options;
    const bool adds = model_option(option.name)->repeatable;
    const auto earlier = std::find_if(given.begin(), given.end(),
                                      [&](const auto& g) { return g.first == option.name; });
    // A non-repeatable option drops its one earlier value before the new one is added, so at most
    // one stays, and the latest value goes last. A repeatable one keeps every value, in the order
    // given.
    if (!adds && earlier != given.end()) given.erase(earlier);
    given.emplace_back(option.name, value);
  }
}

// A long option by its name or an unambiguous beginning of it.
const Option* find_long(const std::string& name, std::string* error) {
  std::vector<const Option*> found;
  for (const Option& o : options()) {
    // An exact name wins wherever it stands, even if other names begin with it: "test" is found
    // although "tests" also starts with it. A prefix such as "po" matches at least population,
    // power and power-table, and is refused as ambiguous. An empty name, from "--=x", is a prefix
    // of every name.
    if (name == o.name) return &o;
    // This holds only when o.name begins with name; a name longer than o.name never matches.
    if (std::string(o.name).compare(0, name.size(), name) == 0) found.push_back(&o);
  }
  if (found.size() == 1) return found[0];
  if (found.empty()) {
    *error = "unrecognized option '--" + name + "'";
  } else {
    *error = "option '--" + name + "' is ambiguous; possibilities:";
    for (const Option* o : found) *error += std::string(" '--") + o->name + "'";
  }
  return nullptr;
}

const Option* find_short(char letter) {
  // Options without a letter hold 0, which no argument byte from the command line can equal.
  const auto o = std::find_if(options().begin(), options().end(),
                              [&](const Option& x) { return x.letter == letter; });
  return o == options().end() ? nullptr : &*o;
}

// Reads the option at args[*at], and its value where it takes one. False, with the error set,
// when it is refused.
bool read_option(const std::vector<std::string>& args, std::size_t* at, CommandLine* line) {
  const std::string& arg = args[*at];
  if (arg.compare(0, 2, "--") == 0) {
    const std::size_t equals = arg.find('=');
    // The length equals - 2 takes the text between "--" and "=": for "--data=w.dat", equals is 6,
    // so the name is substr(2, 4), "data". Without "=", npos takes the rest of the word.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    const Option* o = find_long(name, &line->error);
    if (!o) return false;
    if (!o->value && equals != std::string::npos) {
      line->error = std::string("option '--") + o->name + "' doesn't allow an argument";
    } else if (o->value && equals == std::string::npos && *at + 1 == args.size()) {
      line->error = std::string("option '--") + o->name + "' requires an argument";
    } else {
      // The value is whatever follows "="; otherwise the next word is consumed by advancing *at,
      // even if it starts with "-" (so "--data -x" gives "-x"); a flag gets "".
      take(line, *o,
           equals != std::string::npos ? arg.substr(equals + 1)
           : o->value                  ? args[++*at]
                                       : "");
    }
    return line->error.empty();
  }
  // Short options, perhaps several in one word; one that takes a value takes the rest of the
  // word, or else the next word.
  for (std::size_t k = 1; k < arg.size(); ++k) {
    const Option* o = find_short(arg[k]);
    if (!o) {
      line->error = std::string("invalid option -- '") + arg[k] + "'";
      return false;
    }
    if (!o->value) {
      take(line, *o, "");
      continue;
    }
    if (k + 1 < arg.size()) {
      take(line, *o, arg.substr(k + 1));
    } else if (*at + 1 < args.size()) {
      take(line, *o, args[++*at]);
    } else {
      line->error = std::string("option requires an argument -- '") + arg[k] + "'";
      return false;
    }
    // A letter that takes a value has consumed the rest of the word or the next word, so no more
    // letters are read from it.
    return true;
  }
  return true;
}

}  // namespace

CommandLine read_command_line(const std::vector<std::string>& args) {
  CommandLine line;
  bool options = true;
  for (std::size_t at = 0; at < args.size(); ++at) {
    const std::string& arg = args[at];
    // After "--", every word, even one starting with "-", is a script name. A lone "-" is also a
    // script name, since the length must be over 1 to count as an option.
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      // Reading stops at the first refused option, with its error set and the remaining arguments
      // left unread.
      if (!read_option(args, &at, &line)) return line;
    } else if (line.script) {
      line.error = "one script at a time: '" + *line.script + "' and '" + arg + "' were given";
      return line;
    } else {
      line.script = arg;
    }
  }
  // These checks run in order, and the unguarded ones overwrite error, so when several fail, the
  // last unguarded failure is the message reported. The guarded ones test error.empty(), so a
  // clash of options reported earlier is not replaced by a "give -m" message.
  if (line.draw &&
      (line.script || line.model || line.data || line.occasions || line.lavaan || line.dynamics))
    line.error = "--draw draws an existing script and takes no answers";
  if (line.dynamics && (line.script || line.model || line.data || line.lavaan))
    line.error = "--dynamics reads an existing Mplus output and takes no answers but -n";
  if (line.fit && (line.script || line.draw || line.dynamics || line.lavaan))
    line.error = "--fit fits the model to the data file and writes no script: give -m, -d and -n";
  // This runs only when the combination passed above, so the missing answers are named only for an
  // otherwise valid --fit.
  if (line.fit && line.error.empty() && (!line.model || !line.data || !line.occasions))
    line.error =
        "--fit asks nothing: give the model (-m), the data file (-d) and the occasions (-n)";
  if ((line.estimates || line.measures) && !line.fit)
    line.error = "--estimates and --measures write what --fit finds: give --fit";
  if (line.parameters && !line.fit) line.error = "--parameters writes what --fit finds: give --fit";
  if (line.diagram && !line.fit)
    line.error = "--diagram draws the estimates --fit finds: give --fit";
  // A comparison asks nothing, as a fit, and writes only its own tables.
  if (line.compare && line.variants)
    line.error = "--compare makes the variants, --variants lists them: give one";
  // --variants makes compare present but empty, so every later check treats the run as a
  // comparison. That is why the clash between the two is checked just before this line.
  if (line.variants) line.compare = "";
  if (line.compare && (line.script || line.draw || line.dynamics || line.lavaan || line.fit ||
                       line.estimates || line.measures || line.parameters))
    line.error =
        "--compare fits the variants to the data file and writes their comparison: "
        "give -m, -d, -n and the model options";
  if (line.compare && line.error.empty() && (!line.model || !line.data || !line.occasions))
    line.error =
        "--compare asks nothing: give the model (-m), the data file (-d) and the occasions (-n)";
  // all_tests counts as well, since "--tests=all" leaves tests itself unset.
  if ((line.comparison || line.tests || line.all_tests) && !line.compare)
    line.error = "--comparison and --tests are a comparison's: give --compare";
  if (line.jobs_given && !line.compare && !line.power)
    line.error =
        "--jobs shares a comparison's variants or power's replications among threads: "
        "give --compare or --power";
  if (line.jobs_given && line.error.empty()) {
    const std::string& k = *line.jobs_given;
    // Allowing at most three digits, all of them digits, keeps stoi from throwing or overflowing:
    // "0" fails the lower bound, "999" the upper one, and "0256" is refused for its length
    // although it means 256.
    if (k.empty() || k.size() > 3 || k.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(k) < 1 || std::stoi(k) > 256)
      line.error = "--jobs takes a count of threads from 1 to 256, not '" + k + "'";
    else
      line.jobs = static_cast<unsigned>(std::stoi(k));
  }
  // A --compare run may also take --random-starts, although the message names only --fit.
  if (line.random_starts_given && !line.fit && !line.compare)
    line.error = "--random-starts gives --fit more starts: give --fit";
  if (line.random_starts_given && line.error.empty()) {
    // A count the search can afford: each start is a whole fit.
    const std::string& k = *line.random_starts_given;
    // Zero is allowed here. "1000" is taken, "1001" is refused, and "0100" is taken as 100.
    if (k.empty() || k.size() > 4 || k.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(k) > 1000)
      line.error = "--random-starts takes a count of starts from 0 to 1000, not '" + k + "'";
    else
      line.random_starts = std::stoi(k);
  }
  if (line.power &&
      (line.script || line.draw || line.dynamics || line.lavaan || line.fit || line.compare))
    line.error =
        "--power plans a study of the model and writes no script: give -m, -n and the "
        "population (and -d, a data file whose missing-data patterns the study expects)";
  if (line.power && line.error.empty() && (!line.model || !line.occasions))
    line.error = "--power asks nothing: give the model (-m) and the occasions (-n)";
  // Any one of these planning options given without --power refuses the whole line.
  const bool planned = line.set || line.population || line.test || line.against || line.cases ||
                       line.missing_rate || line.dropout || line.alpha || line.target ||
                       line.power_table || line.replications || line.seed;
  if (planned && !line.power)
    line.error =
        "--set, --population, --test, --against, --cases, --missing-rate, --dropout, "
        "--alpha, --target, --power-table, --replications and --seed plan a study: give --power";
  if (line.at && !line.dynamics)
    line.error = "--at gives the covariates' values the dynamics are drawn at: give --dynamics";
  const bool model_options = !line.model_options.empty();
  // Guarded, so a model option given with --draw or --dynamics is reported only when nothing else
  // is wrong.
  if (line.error.empty() && line.draw && model_options)
    line.error = "--draw draws the model its script states and takes no model options";
  if (line.error.empty() && line.dynamics && model_options)
    line.error = "--dynamics reads the model from the output and takes no model options";
  // Whether a model option of that name was given, by its full name as take() stored it.
  auto given = [&](const char* name) {
    return std::any_of(line.model_options.begin(), line.model_options.end(),
                       [&](const auto& g) { return g.first == name; });
  };
  // The fit finds the columns a header names; a script's data have none.
  if (line.error.empty() && given("id") && !given("columns") && !line.fit && !line.compare)
    line.error = "--id names one of the data file's columns: give them all with --columns";
  if (line.error.empty() && given("covariates") && !given("columns") && !line.fit && !line.compare)
    line.error = "--covariates names columns of the data file: give them all with --columns";
  // The options are applied to variant only when nothing was refused; what set_model_options
  // returns becomes the error.
  if (line.error.empty()) line.error = set_model_options(&line.variant, line.model_options);
  return line;
}

namespace {

// The model's or the data file's options as --help lists them: the option and its value, then
// what it does from the 26th column, from the next line where the option reaches it.
std::string option_lines(bool data_file) {
  // Help text starts at index 25, the 26th column.
  constexpr std::size_t kText = 25;
  std::string text;
  for (const ModelOption& o : model_options()) {
    if (o.data_file != data_file) continue;
    std::string head =
        std::string("      --") + o.name + (o.value ? std::string("=") + o.value : "");
    // A shorter head is padded out to column 26, so a head of 19 characters gets 6 blanks. A head
    // that reaches column 26 is followed by a line break and 25 blanks, so its help starts on the
    // next line.
    head += head.size() < kText ? std::string(kText - head.size(), ' ')
                                : "\n" + std::string(kText, ' ');
    // The head goes only before the first help line, and later lines get 25 blanks. An option with
    // no help lines writes nothing at all.
    for (const char* line : o.help) {
      text += head + line + "\n";
      head = std::string(kText, ' ');
    }
  }
  return text;
}

}  // namespace

std::vector<std::string> option_names() {
  std::vector<std::string> names;
  // Every option's name in table order: the console's own, the model's, then the outputs'.
  for (const Option& o : options()) names.emplace_back(o.name);
  return names;
}

// Only the model and data-file sections come from the table; the other option lines are fixed text
// and are not derived from options().
std::string usage() {
  return "Usage: ldsgen [OPTION]... [SCRIPT]\n"
         "Write an Mplus script for a latent difference score model to SCRIPT, asking for\n"
         "each answer not given as an option.\n"
         "\n"
         "  -m, --model=MODEL      univariate (also uni, 0) or bivariate (also bi, 1)\n"
         "  -d, --data=FILE        the data file's name as the script names it\n"
         "  -n, --occasions=N      the number of occasions, 2 or more\n"
         "\n"
         "The model (the defaults write the dual change model with both couplings):\n" +
         option_lines(false) +
         "\n"
         "The data file (checked where it exists; the script is written all the same):\n" +
         option_lines(true) +
         "\n"
         "      --svg=FILE         also write the script's path diagram as SVG\n"
         "      --no-legend        draw the diagram without its legend\n"
         "      --lavaan=FILE      also write an R script that fits the same model with lavaan\n"
         "      --draw=SCRIPT      ask nothing: draw the diagram of an existing script to\n"
         "                         standard output, or to --svg FILE\n"
         "      --dynamics=OUTPUT  ask nothing: read the estimates from the Mplus output of a\n"
         "                         script ldsgen wrote and write the expected trajectories as\n"
         "                         CSV to standard output, their figure to --svg FILE; -n N\n"
         "                         draws N occasions instead of the output's\n"
         "      --at=LIST          with --dynamics, where covariates predict the initial\n"
         "                         levels and slopes: the covariates' values to draw the\n"
         "                         change at (\"age=40,sex=1\"; any other at 0)\n"
         "      --fit              ask nothing: fit the model (-m, -n and the model options) to\n"
         "                         the data file (-d) by maximum likelihood, a missing value\n"
         "                         by FIML, and print the log-likelihood and the estimates;\n"
         "                         with --svg FILE, the figure of the change they say\n"
         "      --estimates=FILE   with --fit, the estimates as CSV, a row a statement:\n"
         "                         lhs,op,rhs,group,label,estimate,se,z,p (as lavaan lists them)\n"
         "      --measures=FILE    with --fit, the fit measures as CSV: measure,value (logl,\n"
         "                         npar, aic, bic, bic2, chisq, df, pvalue, rmsea, cfi, tli, ...)\n"
         "      --random-starts=K  with --fit, K more starts about the data's, the same every\n"
         "                         run; the best kept, and how many reached it said\n"
         "      --parameters=FILE  with --fit, the report's table as CSV, a row a parameter\n"
         "                         (one held equal once): estimate, SE, z, p, the interval\n"
         "                         (--ci), and the standardized ones with --standardized\n"
         "      --diagram=FILE     with --fit, the model's path diagram as SVG with each free\n"
         "                         path's estimate (std.all with --standardized) and stars\n"
         "                         for p < .05, .01, .001; a drawing for each group\n"
         "      --power            ask nothing: the power of a study of the model (-m, -n or\n"
         "                         --times, the model options) to detect what --test or\n"
         "                         --against name, analytic, and the fewest cases that reach\n"
         "                         --target\n"
         "      --set=KEY=VALUE,...  with --power, the population's values by label, key or R\n"
         "                         name (beta_y=-0.2,coupling_x_to_y=0.1); any other at its\n"
         "                         default: variances and loadings 1, the rest 0\n"
         "      --population=FILE  with --power, the population's values from a table --fit\n"
         "                         wrote (--parameters or --estimates); --set goes over them\n"
         "      --test=KEYS        with --power, the values to tell from 0, by name: each by\n"
         "                         its Wald test, all by the likelihood-ratio test\n"
         "      --against=OPTION=VALUE,...  with --power, a restricted model to reject by the\n"
         "                         likelihood-ratio test (coupling=none)\n"
         "      --cases=LIST       with --power, the numbers of cases: \"100 200\" or 100:1000:50\n"
         "      --missing-rate=P   with --power, each value missing at random with probability P\n"
         "      --dropout=P        with --power, a share P of the cases still there lost at each\n"
         "                         occasion after the first (or -d FILE: the missing-data\n"
         "                         patterns of that data file, in their shares)\n"
         "      --alpha=A          with --power, the tests' level (0.05)\n"
         "      --target=P         with --power, the power wanted (0.8)\n"
         "                         (with --svg FILE, the power curves)\n"
         "      --power-table=FILE  with --power, the power as CSV, a row a number of cases and\n"
         "                         test: cases,method,test,power,se,converged\n"
         "      --replications=R   with --power, Monte Carlo besides: R data sets a number of\n"
         "                         cases drawn from the population, each fitted\n"
         "      --seed=S           with --replications, the draws' seed (1): the same numbers\n"
         "                         for the same seed, whatever --jobs\n"
         "      --compare=OPTIONS  ask nothing: fit every combination of the values of these\n"
         "                         model options (change, y-change, x-change, coupling,\n"
         "                         change-coupling, residuals, invariance, equal), the rest\n"
         "                         as given, to the data file read once, and print the\n"
         "                         variants' measures, AIC and BIC weights and the\n"
         "                         likelihood-ratio tests of those nested in one another\n"
         "      --variants=FILE    as --compare, the variants listed in FILE instead, a line\n"
         "                         each of the options' settings (\"coupling=none change=dual\")\n"
         "      --jobs=N           with --compare or --power, fit N variants or replications\n"
         "                         at once (default: every core); the results are the same\n"
         "                         for any N\n"
         "      --comparison=FILE  with --compare, the table as CSV, a row a variant\n"
         "      --tests=FILE       with --compare, the nested tests as CSV: restricted,general,\n"
         "                         chisq.diff,df.diff,pvalue (and scaling with MLR)\n"
         "      --tests=all        with --compare, test every nested pair, not only each\n"
         "                         variant against those it is directly nested in\n"
         "                         (--svg=FILE: the variants' AIC and BIC differences and\n"
         "                         the nesting drawn)\n"
         "  -q, --quiet            no line saying what was written\n"
         "  -h, --help             show this help, then exit\n"
         "  -V, --version          show the version, then exit\n"
         "\n"
         "With no options the four questions are asked on the console, and the answers may be\n"
         "piped in. A refused option value is an error; a refused typed answer is asked again.\n"
         "\n"
         "Exit status:\n"
         "  0    the script (or diagram) is complete and stored\n"
         "  1    input ended early, or a file could not be written or stored\n"
         "  2    the command line was refused\n"
         "  130  interrupted with Ctrl-C (143: terminated); nothing is left half-written\n"
         "\n"
         "Examples: ldsgen -m bi -d waves.dat -n 5 growth.inp\n"
         "          ldsgen -m bi --y-name=anx --x-name=dep --coupling=y-to-x --start=3=0.1 a.inp\n"
         "          ldsgen -m uni -d waves.dat -n 3 --columns=\"id y1 y2 y3 age\" --id=id\n"
         "                 --missing=-999 growth.inp\n";
}

std::string version_text() {
  // The version macro is joined to the surrounding literals at compile time.
  return "ldsgen " LDSGEN_VERSION
         "\n"
         "Copyright (c) 2026 The ldsgen developers. MIT License: free to use, change and share.\n";
}

}  // namespace ldsgen
