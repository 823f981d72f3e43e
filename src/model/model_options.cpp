/*
 * Turns named options, given as pairs or as "name=value" lines, into settings of a Model, and
 * reads some of them back. A static table ties each option name to its help text, a setter, an
 * optional reader and the field the page shows. Each setter checks its value and returns why it is
 * refused, or "" once it has stored it. Most setters build their result in a local value and store
 * it only when all of it passes. set_model_options applies "change" first, "start" last and every
 * other option between, so the result does not depend on the order the options were given in.
 */
#include "model_options.h"

#include <algorithm>

#include "numbers.h"

namespace ldsgen {

namespace {

// A refused stem leaves the name as it was. "y-name" sets the first variable and any other option
// name sets the second. named is set so that stem_length_problem can later refuse a count whose
// names grow too long.
std::string set_name(Model* m, std::string_view name, std::string_view value) {
  if (std::string problem = stem_problem(value); !problem.empty()) return problem;
  (name == "y-name" ? m->y_name : m->x_name) = std::string(value);
  m->named = true;
  return "";
}

// One setter serves three options. For "change" both tests hold, so both variables take the kind.
// For "y-change" only the first test holds, and for "x-change" only the second.
std::string set_change(Model* m, std::string_view name, std::string_view value) {
  const std::optional<Change> kind = change_argument(value);
  if (!kind)
    return "unknown change '" + std::string(value) + "': dual, proportional, constant or none";
  if (name != "x-change") m->y_change = *kind;
  if (name != "y-change") m->x_change = *kind;
  return "";
}

// --coupling or --change-coupling.
std::string set_coupling(Model* m, std::string_view name, std::string_view value) {
  const std::optional<Coupling> coupling = coupling_argument(value);
  if (!coupling)
    return "unknown " + std::string(name == "coupling" ? "" : "change-to-change ") + "coupling '" +
           std::string(value) + "': both, y-to-x, x-to-y or none";
  (name == "coupling" ? m->coupling : m->change_coupling) = *coupling;
  return "";
}

std::string set_residuals(Model* m, std::string_view, std::string_view value) {
  const std::optional<Residuals> residuals = residuals_argument(value);
  if (!residuals) return "unknown residuals '" + std::string(value) + "': equal or free";
  m->residuals = *residuals;
  return "";
}

// Only one character from 1 to 9 passes, so "0", "10" and " 3" are all refused. The digit is then
// converted by subtracting '0', so "3" gives 3.
std::string set_indicators(Model* m, std::string_view, std::string_view value) {
  const bool one_digit = value.size() == 1 && value[0] >= '1' && value[0] <= '9';
  if (!one_digit)
    return "the indicators '" + std::string(value) + "' are not a count from 1 to " +
           std::to_string(kMostIndicators);
  m->indicators = value[0] - '0';
  return "";
}

std::string set_invariance(Model* m, std::string_view, std::string_view value) {
  const std::optional<Invariance> invariance = invariance_argument(value);
  if (!invariance) return "unknown invariance '" + std::string(value) + "': strong or weak";
  m->invariance = *invariance;
  return "";
}

// add_start decides from the model's kind and names where a value belongs. That is why "start" is
// applied in the last pass, after the names and kinds are set.
std::string set_start(Model* m, std::string_view, std::string_view value) {
  return add_start(m, value);
}

// What separates the items of a list: blanks, tabs or commas.
constexpr char kListSeparators[] = " \t,";

// Names as listed, separated by blanks, tabs or commas, each a name Mplus takes, none twice.
std::string read_names(std::string_view list, const char* what, std::vector<std::string>* names) {
  for (const std::string_view name : split(list, kListSeparators)) {
    if (std::string problem = column_name_problem(name); !problem.empty()) return problem;
    for (const std::string& earlier : *names)
      if (same_name(earlier, name))
        return std::string("the ") + what + " name '" + earlier +
               "' twice: Mplus takes names in any case as one";
    names->emplace_back(name);
  }
  return "";
}

// Unlike covariates, an empty list is refused here rather than clearing the columns. The model's
// columns are replaced only when every name passes.
std::string set_columns(Model* m, std::string_view, std::string_view list) {
  std::vector<std::string> columns;
  if (std::string problem = read_names(list, "columns", &columns); !problem.empty()) return problem;
  if (columns.empty()) return "no columns are given: list the data file's columns in order";
  m->columns = std::move(columns);
  return "";
}

// Empty, the model has none.
std::string set_covariates(Model* m, std::string_view, std::string_view list) {
  std::vector<std::string> covariates;
  if (std::string problem = read_names(list, "covariates", &covariates); !problem.empty())
    return problem;
  m->covariates = std::move(covariates);
  return "";
}

// Whole units from 0, each later than the one before: "0 1 2 4 6". Empty, the occasions are a
// unit apart.
std::string set_times(Model* m, std::string_view, std::string_view list) {
  std::vector<std::int64_t> times;
  for (const std::string_view word : split(list, kListSeparators)) {
    const bool whole = word.size() <= 3 && std::all_of(word.begin(), word.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    const std::int64_t t = whole ? std::stoll(std::string(word)) : -1;
    if (!whole || t > kLatestTime)
      return "the time '" + std::string(word) + "' is not a whole number of units from 0 to " +
             std::to_string(kLatestTime);
    if (times.empty() && t != 0) return "the first time is " + std::string(word) + ", not 0";
    if (!times.empty() && t <= times.back())
      return "the time " + std::string(word) + " is not later than the one before it";
    times.push_back(t);
  }
  // One time alone is refused, while none is accepted.
  if (times.size() == 1) return "--times gives one time: an occasion needs another to change by";
  m->times = std::move(times);
  return "";
}

// Only the form of the name is checked here. groups_problem, through model_problem, later checks
// that it is one of the file's columns and not the ID column or a covariate.
std::string set_groups(Model* m, std::string_view, std::string_view value) {
  if (std::string problem = column_name_problem(value); !problem.empty()) return problem;
  m->group_column = std::string(value);
  return "";
}

// "1=girls 2=boys", or codes alone ("1 2"), which then name their groups: g1, g2.
std::string set_group_codes(Model* m, std::string_view, std::string_view list) {
  std::vector<Model::Group> groups;
  for (const std::string_view entry : split(list, kListSeparators)) {
    const std::size_t equals = entry.find('=');
    const std::string_view code = entry.substr(0, equals);
    // The limit of nine digits keeps the stoll calls below within range.
    const bool whole =
        !code.empty() && code.size() <= 9 &&
        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!whole) return "the group code '" + std::string(code) + "' is not a whole number such as 1";
    const std::string name = equals == std::string_view::npos
                                 ? "g" + std::string(code)
                                 : std::string(entry.substr(equals + 1));
    if (std::string problem = column_name_problem(name); !problem.empty())
      return "the group name '" + name + "' can't name a group in Mplus: " + problem;
    // Codes are compared as numbers, so "1" and "01" count as the same code. Names are compared
    // with same_name.
    for (const Model::Group& g : groups) {
      if (std::stoll(g.code) == std::stoll(std::string(code)))
        return "the group code " + std::string(code) + " is given twice";
      if (same_name(g.name, name)) return "the group name '" + name + "' is given twice";
    }
    groups.push_back({std::string(code), name});
  }
  // A single group is refused. An empty list leaves groups empty, and groups_problem then reports
  // whether the column and codes go together.
  if (groups.size() == 1)
    return "--group-codes gives one group: groups are compared, so give two or more";
  m->groups = std::move(groups);
  return "";
}

// Names as --start takes them, or "change" or "all"; checked against the model's parameters
// once the model is settled.
std::string set_equal(Model* m, std::string_view, std::string_view list) {
  m->equal.clear();
  for (const std::string_view name : split(list, kListSeparators)) m->equal.emplace_back(name);
  return "";
}

// As with the group column, only the form is checked here. model_problem checks that the ID column
// is in the file and is not one of the model's variables.
std::string set_id(Model* m, std::string_view, std::string_view value) {
  if (std::string problem = column_name_problem(value); !problem.empty()) return problem;
  m->id = std::string(value);
  return "";
}

std::string set_missing(Model* m, std::string_view, std::string_view value) {
  // NA, as R writes a missing value, is read by the fit and the R script; Mplus takes no such
  // code, and a script is refused it where it is written.
  if (value != "." && value != "*" && value != "NA" && !is_decimal(value))
    return "the missing-value code '" + std::string(value) +
           "' is not ., *, NA or a number such as -999";
  m->missing = std::string(value);
  return "";
}

// These readers return an option's current value in the same words its setter takes. options_of
// uses them to write a model's options back out.
std::string y_name(const Model& m) {
  return m.y_name;
}
std::string x_name(const Model& m) {
  return m.x_name;
}
std::string y_change(const Model& m) {
  return change_word(m.y_change);
}
std::string x_change(const Model& m) {
  return change_word(m.x_change);
}
std::string coupling(const Model& m) {
  return coupling_word(m.coupling);
}
std::string change_coupling(const Model& m) {
  return coupling_word(m.change_coupling);
}

// The first entry becomes the page field's starting value through list(). Dual is the change a
// Model has by default.
const std::vector<Choice> kChanges = {
    {change_word(Change::Dual), "Dual: a constant slope and proportional change"},
    {change_word(Change::Proportional), "Proportional change only"},
    {change_word(Change::Constant), "Constant change only (a slope)"},
    {change_word(Change::None), "No change"},
};

// Only lowercase "ml" and "mlr" are taken, so "MLR" is refused.
std::string set_estimator(Model* m, std::string_view, std::string_view value) {
  if (value != "ml" && value != "mlr")
    return "unknown estimator '" + std::string(value) + "': ml or mlr";
  m->estimator = value == "mlr" ? Estimator::MLR : Estimator::ML;
  return "";
}

// An empty value, the option given without one, turns the estimates on, as "yes" does. Only "no"
// turns them off.
std::string set_standardized(Model* m, std::string_view, std::string_view value) {
  if (value != "" && value != "yes" && value != "no")
    return "--standardized takes no value, or yes or no: not '" + std::string(value) + "'";
  m->standardized = value != "no";
  return "";
}

// Both 0 and 1 are refused. Writing the range test negated also refuses a NaN, since every
// comparison with it is false.
std::string set_ci(Model* m, std::string_view, std::string_view value) {
  double level = 0;
  if (!read_number(value, &level) || !(level > 0 && level < 1))
    return "the confidence level '" + std::string(value) +
           "' is not a number between 0 and 1, such as 0.95";
  m->ci_level = level;
  return "";
}

// How a field's text is taken: as typed, without blanks around it, or a word an option.
enum Words { kAsTyped, kTrimmed, kEachWord };

// Since one Words value is passed, trimmed and each_word can never both be set.
PageField field(const char* id, const char* label, const char* value, int most,
                const char* hint = "", const char* placeholder = "", Words words = kAsTyped) {
  PageField f;
  f.id = id;
  f.label = label;
  f.value = value;
  f.most = most;
  f.hint = hint;
  f.placeholder = placeholder;
  f.trimmed = words == kTrimmed;
  f.each_word = words == kEachWord;
  return f;
}

// choices must not be empty, since front() supplies the default value. That makes the first choice
// the one the page starts with.
PageField list(const char* id, const char* label, std::vector<Choice> choices) {
  PageField f = field(id, label, choices.front().value, 0);
  f.choices = std::move(choices);
  return f;
}

}  // namespace

// The table is built once, on the first call, and lives for the rest of the program. model_option
// returns pointers into it. Its order is the order options_of reports in. "change" has no reader
// and an empty page field: the page and options_of use y-change and x-change instead.
const std::vector<ModelOption>& model_options() {
  static const std::vector<ModelOption> options = {
      {"y-name",
       "STEM",
       {"the first variable's names: STEM1..STEMN, lSTEM1.., dSTEM1..,",
        "STEM0, sSTEM (default y)"},
       false,
       false,
       set_name,
       y_name,
       field("y-name", "Name of the first variable", "y", 64,
             "Its names in the script: y1 … yN, ly1 …, dy1 …, y0 and sy. Letters, digits and _, "
             "starting with a letter and not ending in a digit.")},
      {"x-name",
       "STEM",
       {"the same for the second variable (default x)"},
       false,
       false,
       set_name,
       x_name,
       field("x-name", "Name of the second variable (bivariate)", "x", 64)},
      {"change",
       "KIND",
       {"dual, proportional, constant or none, for both variables"},
       false,
       false,
       set_change,
       nullptr,
       PageField()},
      {"y-change",
       "KIND",
       {"the same for the first variable alone"},
       false,
       false,
       set_change,
       y_change,
       list("y-change", "Change of the first variable", kChanges)},
      {"x-change",
       "KIND",
       {"the same for the second variable alone"},
       false,
       false,
       set_change,
       x_change,
       list("x-change", "Change of the second variable (bivariate)", kChanges)},
      {"coupling",
       "WHICH",
       {"both, y-to-x, x-to-y or none (bivariate)"},
       false,
       false,
       set_coupling,
       coupling,
       list("coupling", "Coupling (bivariate)",
            {{coupling_word(Coupling::Both), "Both ways"},
             {coupling_word(Coupling::YToX),
              "From the first variable's level to the second's change"},
             {coupling_word(Coupling::XToY),
              "From the second variable's level to the first's change"},
             {coupling_word(Coupling::None), "None"}})},
      {"change-coupling",
       "WHICH",
       {"both, y-to-x, x-to-y or none (default), bivariate: one",
        "variable's change predicts the other's at the next occasion", "(dx2 ON dy1;)"},
       false,
       false,
       set_coupling,
       change_coupling,
       list("change-coupling", "Change-to-change coupling (bivariate)",
            {{coupling_word(Coupling::None), "None"},
             {coupling_word(Coupling::Both), "Both ways"},
             {coupling_word(Coupling::YToX),
              "From the first variable's change to the second's next change"},
             {coupling_word(Coupling::XToY),
              "From the second variable's change to the first's next change"}})},
      {"residuals",
       "KIND",
       {"the residual variances: equal over the occasions (default) or", "free at each occasion"},
       false,
       false,
       set_residuals,
       nullptr,  // the output's dynamics do not take the residuals
       list("residuals", "Residual variances",
            {{residuals_word(Residuals::Equal), "Equal over the occasions"},
             {residuals_word(Residuals::Free), "Free at each occasion"}})},
      {"indicators",
       "K",
       {"K measured variables per occasion and variable (1 to 9), the",
        "indicators of its level: y1a y1b y1c for --indicators=3"},
       false,
       false,
       set_indicators,
       nullptr,
       list("indicators", "Indicators of each level",
            {{"1", "One measured variable an occasion"},
             {"2", "2 indicators (y1a y1b)"},
             {"3", "3 indicators (y1a y1b y1c)"},
             {"4", "4 indicators"},
             {"5", "5 indicators"},
             {"6", "6 indicators"},
             {"7", "7 indicators"},
             {"8", "8 indicators"},
             {"9", "9 indicators"}})},
      {"invariance",
       "KIND",
       {"with indicators: strong (default), loadings and intercepts",
        "equal over time; weak, loadings only"},
       false,
       false,
       set_invariance,
       nullptr,
       list("invariance", "Invariance of the indicators over time",
            {{invariance_word(Invariance::Strong), "Strong: loadings and intercepts equal"},
             {invariance_word(Invariance::Weak), "Weak: loadings equal"}})},
      {"times",
       "LIST",
       {"the occasions' times in whole units, the first 0 (\"0 1 2 4 6\"):",
        "a latent level at every unit, a phantom where none is measured"},
       false,
       false,
       set_times,
       nullptr,
       field("times", "Times of the occasions", "", 4096,
             "Whole units from 0, one an occasion; empty when the occasions are one unit "
             "apart.",
             "0 1 2 4 6", kTrimmed)},
      {"start",
       "LABEL=VALUE",
       {"a starting value for every statement with that label",
        "(its number, R name or key: 1, beta_y, beta-y), or for an",
        "initial level's or slope's mean or variance (mean-y0=20,", "var-sy=1)"},
       false,
       true,
       set_start,
       nullptr,
       field("starts", "Starting values", "", 1024,
             "LABEL=VALUE, separated by blanks: the value goes after the * of every "
             "statement with that label.",
             "1=-0.2 3=0.1", kEachWord)},
      {"columns",
       "LIST",
       {"every column of the file in order, the model's among them",
        "(\"id y1 y2 y3 age\"): NAMES lists them, USEVARIABLE the model's"},
       true,
       false,
       set_columns,
       nullptr,
       field("columns", "Columns of the data file", "", 4096,
             "Every column of the file in order, the model's among them; empty when the "
             "file holds just the model's. \"Check your data file\" fills it.",
             "id y1 y2 y3 age", kTrimmed)},
      {"id",
       "NAME",
       {"the column that identifies a case (IDVARIABLE)"},
       true,
       false,
       set_id,
       nullptr,
       field("id-column", "ID column", "", 64, "", "", kTrimmed)},
      {"covariates",
       "LIST",
       {"columns of the data file (from --columns) that predict every",
        "initial level and slope (\"age sex\": y0 sy ON age sex;)"},
       true,
       false,
       set_covariates,
       nullptr,
       field("covariates", "Covariates", "", 1024,
             "Columns of the data file that predict every initial level and slope, "
             "separated by blanks.",
             "age sex", kTrimmed)},
      {"groups",
       "COLUMN",
       {"the column whose codes divide the cases into groups, every",
        "parameter free in each group (GROUPING IS sex ...)"},
       true,
       false,
       set_groups,
       nullptr,
       field("groups", "Group column", "", 64,
             "The column whose codes divide the cases into groups; empty for one group.", "sex",
             kTrimmed)},
      {"group-codes",
       "LIST",
       {"the groups' codes and names (\"1=girls 2=boys\"); a code alone",
        "names its group g and the code (g1)"},
       true,
       false,
       set_group_codes,
       nullptr,
       field("group-codes", "Group codes and names", "", 1024,
             "CODE=NAME for each group, separated by blanks: names up to 8 letters, digits "
             "and _.",
             "1=girls 2=boys", kTrimmed)},
      {"equal",
       "KEYS",
       {"the parameters held equal across the groups: labels, R names",
        "or keys (beta-y,coupling-y-to-x), change for every proportional",
        "change and coupling, all for every parameter"},
       false,
       false,
       set_equal,
       nullptr,
       field("equal", "Held equal across groups", "", 1024,
             "Parameters held equal across the groups, separated by blanks: keys such as "
             "beta-y, change for every change and coupling, all for all.",
             "change", kTrimmed)},
      {"estimator",
       "ML",
       {"ml (default), or mlr: standard errors and a chi-square robust to",
        "data that are not normal (ESTIMATOR = MLR;), for --fit too"},
       false,
       false,
       set_estimator,
       nullptr,
       list("estimator", "Estimator",
            {{"ml", "Maximum likelihood (ML)"},
             {"mlr", "Robust maximum likelihood (MLR): for data that are not normal"}})},
      {"standardized",
       nullptr,
       {"the standardized estimates too (std.all, std.lv): the Mplus",
        "script asks for them and their intervals, the R script too"},
       false,
       false,
       set_standardized,
       nullptr,
       list("standardized", "Standardized estimates",
            {{"no", "No"}, {"yes", "Yes: std.all and std.lv beside the estimates"}})},
      {"ci",
       "LEVEL",
       {"the confidence level of the fit's intervals (default 0.95)"},
       false,
       false,
       set_ci,
       nullptr,
       field("ci", "Confidence level of the intervals", "0.95", 16,
             "A number between 0 and 1: 0.95 for 95% intervals.", "", kTrimmed)},
      {"missing",
       "CODE",
       {"how the file marks a missing value: . (default), * or a",
        "number such as -999; NA with --fit"},
       true,
       false,
       set_missing,
       nullptr,
       field("missing", "Missing-value code", ".", 32,
             "How the file marks a missing value: ., * or a number such as -999.", "", kTrimmed)},
  };
  return options;
}

// Searches the table for an exact, case-sensitive name. It returns null for an unknown name and
// otherwise a pointer that stays valid while the program runs.
const ModelOption* model_option(std::string_view name) {
  for (const ModelOption& o : model_options())
    if (name == o.name) return &o;
  return nullptr;
}

// Only options with a reader are given back, each by its setter's name, so setting the result
// again gives the same values for those options. Options without a reader, such as the times,
// columns or starting values, are left out.
std::vector<std::pair<std::string, std::string>> options_of(const Model& model) {
  std::vector<std::pair<std::string, std::string>> given;
  for (const ModelOption& o : model_options())
    if (o.of) given.emplace_back(o.name, o.of(model));
  return given;
}

// The option's name is passed on to its setter, so that a setter serving several options knows
// which one it is setting.
std::string set_model_option(Model* model, std::string_view name, std::string_view value) {
  const ModelOption* option = model_option(name);
  if (!option) return "no model option '" + std::string(name) + "'";
  return option->set(model, name, value);
}

std::string set_model_options(Model* model,
                              const std::vector<std::pair<std::string, std::string>>& given) {
  // --change first, so that a variable's own change option wins wherever it stands; each
  // starting value once the model's kind and names are settled.
  auto rank = [](const std::string& name) {
    return name == "change" ? 0 : name == "start" ? 2 : 1;
  };
  // Each pass runs over all the options given and keeps their order, so a later value of the same
  // option replaces an earlier one. For example, with y-change=none then change=dual, pass 0 sets
  // both variables to dual and pass 1 then sets y to none. The first problem ends the loop, and
  // any options set before it stay in the model.
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [name, value] : given) {
      if (rank(name) != pass) continue;
      if (std::string problem = set_model_option(model, name, value); !problem.empty())
        return problem;
    }
  }
  return "";
}

std::string set_model_option_lines(Model* model, std::string_view text) {
  std::vector<std::pair<std::string, std::string>> given;
  // Each line is one option. An empty line is skipped, and a last line without a newline ends at
  // the end of the text.
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view option = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // A line without '=' makes equals its length. The value then starts at min(length + 1,
    // length), which is empty, so "standardized" alone reaches set_standardized with "" and turns
    // it on.
    const std::size_t equals = std::min(option.find('='), option.size());
    if (!option.empty())
      given.emplace_back(option.substr(0, equals), option.substr(std::min(equals + 1, end)));
  }
  return set_model_options(model, given);
}

}  // namespace ldsgen
