// The report --fit prints, for a person to read: which model was fitted to which data and how,
// the fit measures in words, then the parameters grouped as a paper groups them, a row each with
// its estimate, standard error, z, p, interval (and standardized value where asked), the words
// of what it is under it. Under 100 columns.
#ifndef LDSGEN_FIT_REPORT_H_
#define LDSGEN_FIT_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "fit_outcome.h"

namespace ldsgen {

/// Words wrapped at `width` columns, every line indented by `indent`.
std::string wrapped(std::string_view words, std::size_t indent, std::size_t width);
/// A cell's text moved right to `width` columns.
std::string padded_left(const std::string& s, std::size_t width);

/// The model in words: its kind, variables and occasions, then a line for each choice that
/// shapes it (change, couplings, residuals, indicators, covariates, groups), indented.
std::string model_in_words(const Model& model, std::int64_t occasions);

/// The report of a fit of `model` to the data file `data`; first, where the fit did not
/// converge, that the values are not estimates.
std::string fit_report(const FitOutcome& outcome, const Model& model, std::int64_t occasions,
                       std::string_view data);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_REPORT_H_
