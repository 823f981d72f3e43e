// The options that shape the model, a row each: the console's --NAME=VALUE, the page's field of
// that name and what --help says of them are all made from this table.
#ifndef LDSGEN_MODEL_OPTIONS_H_
#define LDSGEN_MODEL_OPTIONS_H_

#include <string>
#include <string_view>
#include <vector>

#include "model.h"

namespace ldsgen {

struct ModelOption {
  const char* name;
  /// What --help calls its value: STEM, KIND, ...
  const char* value;
  /// What --help says of it; a line each.
  std::vector<const char*> help;
  /// Whether it describes the data file, which --help lists apart from the model.
  bool data_file;
  /// Whether it may be given more than once, each value one more (starting values).
  bool repeatable;
  /// Sets the model from the option's value. Why the value is refused; empty when it is taken.
  std::string (*set)(Model* model, std::string_view name, std::string_view value);
};

/// Every model option, in the order --help lists them.
const std::vector<ModelOption>& model_options();

/// Sets one of the model's options by its name. Why the value is refused; empty when it is
/// taken.
std::string set_model_option(Model* model, std::string_view name, std::string_view value);

/// Sets the options given, NAME and VALUE in the order given: --change before a variable's own
/// change option wherever it stands, starting values last. The first refusal; empty if none.
std::string set_model_options(Model* model,
                              const std::vector<std::pair<std::string, std::string>>& given);

}  // namespace ldsgen

#endif  // LDSGEN_MODEL_OPTIONS_H_
