// The options that shape the model, a row each: the console's --NAME=VALUE, the page's field of
// that name and what --help says of them are all made from this table.
#ifndef LDSGEN_MODEL_OPTIONS_H_
#define LDSGEN_MODEL_OPTIONS_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model.h"

namespace ldsgen {

/// One of the choices of a page's list.
struct Choice {
  const char* value;
  const char* text;
};

/// How the page asks for an option: a field with its label, first value and hint, or a list of
/// choices.
struct PageField {
  const char* id = nullptr;  // none: the page has no field for the option
  const char* label = "";
  const char* value = "";  // what the field holds at first, the option's usual value
  int most = 0;            // the most characters it takes
  const char* hint = "";
  const char* placeholder = "";
  std::vector<Choice> choices;  // a list of these when not empty
  /// Each word of the field is one option (starting values); the field is trimmed first.
  bool each_word = false;
  /// Blanks around the value are not part of it.
  bool trimmed = false;
};

struct ModelOption {
  const char* name;
  /// What --help calls its value: STEM, KIND, ...; null for an option that takes none
  /// (--standardized), which is set with an empty value.
  const char* value;
  /// What --help says of it; a line each.
  std::vector<const char*> help;
  /// Whether it describes the data file, which --help lists apart from the model.
  bool data_file;
  /// Whether it may be given more than once, each value one more (starting values).
  bool repeatable;
  /// Sets the model from the option's value. Why the value is refused; empty when it is taken.
  std::string (*set)(Model* model, std::string_view name, std::string_view value);
  /// The option's value in a model, for the options that say what the model is (names, change,
  /// coupling), which a model read from an output gives back; null for the others.
  std::string (*of)(const Model& model);
  PageField page;
};

/// Every model option, in the order --help lists them.
const std::vector<ModelOption>& model_options();

/// The option of that name; null when there is none.
const ModelOption* model_option(std::string_view name);

/// The options a model gives back (see ModelOption::of), NAME and VALUE.
std::vector<std::pair<std::string, std::string>> options_of(const Model& model);

/// Sets one of the model's options by its name. Why the value is refused; empty when it is
/// taken.
std::string set_model_option(Model* model, std::string_view name, std::string_view value);

/// Sets the options given, NAME and VALUE in the order given: --change before a variable's own
/// change option wherever it stands, starting values last. The first refusal; empty if none.
std::string set_model_options(Model* model,
                              const std::vector<std::pair<std::string, std::string>>& given);

/// The same for options as the page gives them: NAME=VALUE, one to a line.
std::string set_model_option_lines(Model* model, std::string_view lines);

}  // namespace ldsgen

#endif  // LDSGEN_MODEL_OPTIONS_H_
