#include "model_options.h"

namespace ldsgen {

namespace {

std::string set_name(Model* m, std::string_view name, std::string_view value) {
  if (std::string problem = stem_problem(value); !problem.empty()) return problem;
  (name == "y-name" ? m->y_name : m->x_name) = std::string(value);
  m->named = true;
  return "";
}

std::string set_change(Model* m, std::string_view name, std::string_view value) {
  const std::optional<Change> kind = change_argument(value);
  if (!kind)
    return "unknown change '" + std::string(value) + "': dual, proportional, constant or none";
  if (name != "x-change") m->y_change = *kind;
  if (name != "y-change") m->x_change = *kind;
  return "";
}

std::string set_coupling(Model* m, std::string_view, std::string_view value) {
  const std::optional<Coupling> coupling = coupling_argument(value);
  if (!coupling)
    return "unknown coupling '" + std::string(value) + "': both, y-to-x, x-to-y or none";
  m->coupling = *coupling;
  return "";
}

std::string set_start(Model* m, std::string_view, std::string_view value) {
  return add_start(m, value);
}

// The columns as listed, separated by blanks, tabs or commas, each a name Mplus takes, none twice.
std::string set_columns(Model* m, std::string_view, std::string_view list) {
  std::vector<std::string> columns;
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i < list.size() && list[i] != ' ' && list[i] != '\t' && list[i] != ',') continue;
    const std::string_view name = list.substr(begin, i - begin);
    begin = i + 1;
    if (name.empty()) continue;
    if (std::string problem = column_name_problem(name); !problem.empty()) return problem;
    for (const std::string& earlier : columns)
      if (same_name(earlier, name))
        return "the columns name '" + earlier + "' twice: Mplus takes names in any case as one";
    columns.emplace_back(name);
  }
  if (columns.empty()) return "no columns are given: list the data file's columns in order";
  m->columns = std::move(columns);
  return "";
}

std::string set_id(Model* m, std::string_view, std::string_view value) {
  if (std::string problem = column_name_problem(value); !problem.empty()) return problem;
  m->id = std::string(value);
  return "";
}

std::string set_missing(Model* m, std::string_view, std::string_view value) {
  if (value != "." && value != "*" && !is_decimal(value))
    return "the missing-value code '" + std::string(value) +
           "' is not ., * or a number such as -999";
  m->missing = std::string(value);
  return "";
}

const ModelOption* find(std::string_view name) {
  for (const ModelOption& o : model_options())
    if (name == o.name) return &o;
  return nullptr;
}

}  // namespace

const std::vector<ModelOption>& model_options() {
  static const std::vector<ModelOption> options = {
      {"y-name",
       "STEM",
       {"the first variable's names: STEM1..STEMN, lSTEM1.., dSTEM1..,",
        "STEM0, sSTEM (default y)"},
       false,
       false,
       set_name},
      {"x-name", "STEM", {"the same for the second variable (default x)"}, false, false, set_name},
      {"change",
       "KIND",
       {"dual, proportional, constant or none, for both variables"},
       false,
       false,
       set_change},
      {"y-change", "KIND", {"the same for the first variable alone"}, false, false, set_change},
      {"x-change", "KIND", {"the same for the second variable alone"}, false, false, set_change},
      {"coupling",
       "WHICH",
       {"both, y-to-x, x-to-y or none (bivariate)"},
       false,
       false,
       set_coupling},
      {"start",
       "LABEL=VALUE",
       {"a starting value for every statement with that label",
        "(its number, R name or key: 1, beta_y, beta-y), or for an",
        "initial level's or slope's mean or variance (mean-y0=20,", "var-sy=1)"},
       false,
       true,
       set_start},
      {"columns",
       "LIST",
       {"every column of the file in order, the model's among them",
        "(\"id y1 y2 y3 age\"): NAMES lists them, USEVARIABLE the model's"},
       true,
       false,
       set_columns},
      {"id", "NAME", {"the column that identifies a case (IDVARIABLE)"}, true, false, set_id},
      {"missing",
       "CODE",
       {"how the file marks a missing value: . (default), * or a", "number such as -999"},
       true,
       false,
       set_missing},
  };
  return options;
}

std::string set_model_option(Model* model, std::string_view name, std::string_view value) {
  const ModelOption* option = find(name);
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
  for (int pass = 0; pass < 3; ++pass) {
    for (const auto& [name, value] : given) {
      if (rank(name) != pass) continue;
      if (std::string problem = set_model_option(model, name, value); !problem.empty())
        return problem;
    }
  }
  return "";
}

}  // namespace ldsgen
