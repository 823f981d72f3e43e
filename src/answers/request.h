// One run's answers bundled as the front ends give them (the script's name, the model, the data
// file's name and the count, with the model's options), and the one verdict on them that the
// dialogue, the command line and the page all take.
#ifndef LDSGEN_REQUEST_H_
#define LDSGEN_REQUEST_H_

#include <optional>
#include <string>
#include <vector>

#include "answers.h"
#include "model.h"

namespace ldsgen {

/// How the answers came: typed in a form's fields, each read as the console reads a typed
/// answer, or as command-line arguments, each one answer whatever it holds.
enum class Given { kFields, kArguments };

/// The answers of a run; an answer not given yet (asked later) is absent.
struct Request {
  std::optional<std::string> script, model, data, occasions;
  /// The model's names, change kinds, couplings and starting values, as set by its options; its
  /// kind comes from `model`.
  Model variant;
};

/// The verdict on each answer given.
struct Verdict {
  FileName script, data;
  /// Why the model answer is refused.
  std::string model;
  Occasions occasions;
  /// Why the model's options do not fit the model, or the count its names and columns; judged
  /// once the model (and for the count, the count) is given.
  std::string options;
  /// The model as chosen: the variant of its kind.
  Model chosen;
  /// What Mplus will make of a data name it would misread, and of a count it can't use well
  /// with this model.
  std::vector<std::string> data_warnings, count_warnings;
  /// The first refusal in the order of the questions; empty when every answer given is taken.
  std::string first() const;
};

Verdict judge(const Request& request, Given given);

}  // namespace ldsgen

#endif  // LDSGEN_REQUEST_H_
