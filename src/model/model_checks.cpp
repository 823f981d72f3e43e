#include "model_checks.h"

#include <algorithm>

#include "moments.h"
#include "parameters.h"

namespace ldsgen {

// The labels keep their meaning in every variant; a part a variant drops takes its label with it.
std::vector<int> labels(const Model& model) {
  std::vector<int> labels;
  for (const Parameter& p : parameters(model))
    if (p.label != 0) labels.push_back(p.label);
  std::sort(labels.begin(), labels.end());
  return labels;
}

namespace {

// The keys of the initial levels' and slopes' means and variances, which take starting values.
std::vector<std::string> factor_start_keys(const std::vector<Parameter>& table) {
  std::vector<std::string> keys;
  for (const Parameter& p : table)
    if (p.label == 0 && p.startable) keys.push_back(p.key);
  return keys;
}

}  // namespace

std::vector<std::string> start_names(const Model& m) {
  std::vector<std::string> names;
  const std::vector<Parameter> table = parameters(m);
  for (int label : labels(m)) {
    const Parameter& p = *by_name(table, std::to_string(label));
    names.push_back(std::to_string(label) + ", " + p.r_name +
                    (p.key.empty() ? "" : " or " + p.key) + " (" + p.meaning + ")");
  }
  std::string list;
  for (const std::string& key : factor_start_keys(table)) list += (list.empty() ? "" : ", ") + key;
  names.push_back(list + " (the means and variances of the initial levels and slopes)");
  return names;
}

std::string starts_problem(const Model& model) {
  const std::vector<int> numbers = labels(model);
  const std::vector<Parameter> table = parameters(model);
  for (const auto& [label, value] : model.starts)
    if (std::find(numbers.begin(), numbers.end(), label) == numbers.end())
      return "the model has no label " + std::to_string(label) + ": its labels are " +
             in_words(numbers);
  for (const auto& named : model.named_starts) {
    // An initial level's or slope's mean or variance by its R name (mean_dep0, or the former
    // mean_y0) as by its key; not a covariance, which the Mplus script does not state.
    const Parameter* p = by_name(table, named.first);
    if (!p || !p->startable) {
      std::vector<std::string> names;
      for (int label : numbers) names.push_back(by_name(table, std::to_string(label))->r_name);
      return "the model has no parameter named '" + named.first + "': its labels' names are " +
             in_words(names);
    }
  }
  const std::vector<std::string> keys = factor_start_keys(table);
  for (const auto& [key, value] : model.factor_starts)
    if (std::find(keys.begin(), keys.end(), key) == keys.end())
      return "the model has no '" + key + "' to start: its initial levels' and slopes' are " +
             in_words(keys);
  return "";
}

namespace {

// Why the groups, as given, can't be written: a column without codes or codes without a column,
// a column the model takes otherwise, --equal naming what the model lacks.
template <typename ColumnProblem>
std::string groups_problem(const Model& model, ColumnProblem column_problem) {
  if (model.group_column.empty() && model.groups.empty()) {
    if (model.equal.empty()) return "";
    return "--equal needs --groups: the parameters are held equal across groups";
  }
  if (model.groups.empty())
    return "--groups needs --group-codes: the codes its column holds and the groups' names "
           "(\"1=girls 2=boys\")";
  if (model.group_column.empty())
    return "--group-codes needs --groups: the column that holds the codes";
  const std::string& column = model.group_column;
  if (std::string problem = column_problem(column, "the group column"); !problem.empty())
    return problem;
  if (same_name(column, model.id)) return "the group column '" + column + "' is the ID column";
  for (const std::string& covariate : model.covariates)
    if (same_name(column, covariate)) return "the group column '" + column + "' is a covariate";
  const std::vector<Parameter> table = parameters(model);
  for (const std::string& name : model.equal)
    if (!names_equal(table, name))
      return "the model has no '" + name +
             "' to hold equal across the groups: name a parameter as --start does, change or all";
  return "";
}

}  // namespace

std::string model_problem(const Model& model) {
  if (model.kind == ModelKind::Bivariate) {
    if (std::string clash = stems_clash(model.y_name, model.x_name); !clash.empty()) return clash;
  }
  // A change coupled to the other's must be a change of the variable's own: else its first
  // difference score predicts nothing and nothing predicts it, and SEM engines let it covary
  // with the initial levels and slopes, which a constant 0 can't.
  const bool changes_coupled = model.change_coupled_into(false) || model.change_coupled_into(true);
  for (bool x : {false, true}) {
    if (changes_coupled && !model.slope(x) && !model.proportional(x) && !model.coupled_into(x))
      return "a change-to-change coupling needs both variables to change: " +
             (x ? model.x_name : model.y_name) +
             " has no change of its own (give it a change other than none, or couple the other's "
             "level to it)";
  }
  // A column the model takes apart from its variables: one of the file's, none of the model's.
  auto column_problem = [&](const std::string& name, const std::string& what) -> std::string {
    const std::string lower = lower_case(name);
    if (std::none_of(model.columns.begin(), model.columns.end(),
                     [&](const std::string& c) { return same_name(c, lower); }))
      return what + " '" + name + "' is not one of the data file's columns";
    const std::string stem = lower.substr(0, lower.find_last_not_of("0123456789") + 1);
    const bool observed =
        stem.size() < lower.size() &&
        (stem == lower_case(model.y_name) ||
         (model.kind == ModelKind::Bivariate && stem == lower_case(model.x_name)));
    if (observed && lower[stem.size()] != '0')
      return what + " '" + name + "' is one of the model's variables";
    return "";
  };
  if (!model.id.empty()) {
    if (std::string problem = column_problem(model.id, "the ID column"); !problem.empty())
      return problem;
  }
  for (const std::string& covariate : model.covariates) {
    if (std::string problem = column_problem(covariate, "the covariate"); !problem.empty())
      return problem;
    if (same_name(covariate, model.id)) return "the covariate '" + covariate + "' is the ID column";
  }
  if (std::string problem = groups_problem(model, column_problem); !problem.empty()) return problem;
  return starts_problem(model);
}

std::int64_t free_parameters(const Model& m, std::int64_t occasions) {
  std::int64_t count = 0;
  for (const Parameter& p : parameters(m)) count += p.each_occasion ? occasions : 1;
  return count;
}

// Identified at a count is identified at every larger one: more occasions add moments faster
// than parameters. Past this many, a model not yet identified never is.
constexpr std::int64_t kMostOccasionsTried = 6;

std::optional<std::int64_t> identified_from(const Model& m) {
  // Times given fix the count: the model is identified at theirs or not at all.
  if (!m.times.empty()) {
    const auto n = static_cast<std::int64_t>(m.times.size());
    return identified(m, n) ? std::optional<std::int64_t>(n) : std::nullopt;
  }
  // The answer depends only on the parts of the model, not on its names or starting values;
  // the page asks it at every key, the console once.
  for (std::int64_t n = 1; n <= kMostOccasionsTried; ++n)
    if (identified(m, n)) return n;
  return std::nullopt;
}

namespace {

// Why a model is identified at no count, where the reason is known: a level that never changes
// adds the same to every difference score it is coupled to, as a slope does.
std::string never_identified(const Model& model) {
  std::string why;
  for (bool x : {false, true}) {
    if (why.empty() && model.coupled_into(x) && !model.differences(!x) && model.slope(x)) {
      const std::string& from = x ? model.y_name : model.x_name;
      const std::string& to = x ? model.x_name : model.y_name;
      why = ": the level of " + from + " never changes, so its coupling to the change of " + to +
            " can't be told apart from the slope of " + to;
    }
  }
  return why;
}

}  // namespace

std::vector<std::string> occasions_warnings(const Model& model, std::int32_t occasions) {
  const bool bivariate = model.kind == ModelKind::Bivariate;
  // Dual change in both variables is estimated at 3 occasions only with difficulty, whatever
  // the coupling; 4 or more are recommended.
  const bool dual_pair =
      bivariate && model.y_change == Change::Dual && model.x_change == Change::Dual;
  std::vector<std::string> warnings;
  const std::optional<std::int64_t> fewest = identified_from(model);
  const std::string count = std::to_string(occasions) + " occasions";
  if (!fewest && !model.times.empty()) {
    warnings.push_back("the model is not identified at the times given");
  } else if (!fewest) {
    warnings.push_back("the model is not identified with any number of occasions" +
                       never_identified(model));
  } else if (occasions < *fewest) {
    const std::string needed = std::to_string(*fewest) + " or more occasions are needed";
    // Only a few occasions are ever too few, so the count of moments stays small. Taken given
    // the covariates, the data hold the means of the measured variables at each covariate's
    // values (an intercept and a slope on each covariate) and their covariances.
    const std::int64_t variables = observed_count(model, occasions);
    const auto covariates = static_cast<std::int64_t>(model.covariates.size());
    const std::int64_t moments = variables * (1 + covariates) + variables * (variables + 1) / 2;
    const std::string why = free_parameters(model, occasions) > moments
                                ? ": it has more parameters than the data have means and "
                                  "covariances; "
                                : "; ";
    warnings.push_back(
        "the model is not identified with " + count + why +
        (dual_pair ? needed + ", and 4 or more are recommended for the bivariate model" : needed));
  } else if (occasions == 3 && dual_pair) {
    warnings.push_back(
        "the bivariate model is identified with 3 occasions but hard to estimate; "
        "4 or more occasions are recommended");
  }
  if (occasions >= 1000000 && !model.named) {
    warnings.push_back("names such as l" + model.y_name + std::to_string(occasions) +
                       " are longer than the 8 characters Mplus allows for a name");
  }
  return warnings;
}

}  // namespace ldsgen
