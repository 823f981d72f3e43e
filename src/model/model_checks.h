// What the model's parameters say of it: its labels and the names --start takes, whether the
// model as chosen can be written, how many free parameters it has and from how many occasions
// it is identified.
#ifndef LDSGEN_MODEL_CHECKS_H_
#define LDSGEN_MODEL_CHECKS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model.h"

namespace ldsgen {

/// The equality labels this model's statements carry, in order.
std::vector<int> labels(const Model& model);

/// The names --start takes in this model and what each is, for the page's hint: "1 or beta_y
/// (the proportional change of y)", ..., "mean-y0, var-y0 ... (the means and variances of the
/// initial levels and slopes)".
std::vector<std::string> start_names(const Model& model);

/// Why the starting values given do not fit the model's labels and factors; empty when they all
/// do.
std::string starts_problem(const Model& model);

/// Why the model as chosen can't be written (stems that clash, labels it lacks); empty if none.
std::string model_problem(const Model& model);

/// The free parameters of the model at that many occasions, those held equal by a label counted
/// once.
std::int64_t free_parameters(const Model& model, std::int64_t occasions);

/// The fewest occasions at which the model is identified; none when no count identifies it.
std::optional<std::int64_t> identified_from(const Model& model);

/// What a researcher should know about a count that is taken: models that can't be estimated,
/// names Mplus won't accept.
std::vector<std::string> occasions_warnings(const Model& model, std::int32_t occasions);

}  // namespace ldsgen

#endif  // LDSGEN_MODEL_CHECKS_H_
