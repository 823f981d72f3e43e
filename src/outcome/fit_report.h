// The report --fit prints, for a person to read: which model was fitted to which data and how,
// the fit measures in words, then the parameters grouped as a paper groups them, a row each with
// its estimate, standard error, z, p, interval (and standardized value where asked), the words
// of what it is under it. Under 100 columns.
#ifndef LDSGEN_FIT_REPORT_H_
#define LDSGEN_FIT_REPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fit_outcome.h"

namespace ldsgen {

/// Words wrapped at `width` columns, every line indented by `indent`.
std::string wrapped(std::string_view words, std::size_t indent, std::size_t width);
/// A cell's text moved right to `width` columns.
std::string padded_left(const std::string& s, std::size_t width);

/// The model in words: its kind, variables and occasions, then a line for each choice that
/// shapes it (change, couplings, residuals, indicators, covariates, groups), indented.
std::string model_in_words(const Model& model, std::int64_t occasions);

/// The fit measures as the report and the page give them, each once: its name in words, its
/// value in the report's numbers (a chi-square with its degrees of freedom and p, an RMSEA with
/// its interval), empty where it can't be worked out; with robust ML the scaled and robust
/// measures after ML's. None where the fit has no measures.
std::vector<std::pair<std::string, std::string>> measures_in_words(const FitOutcome& outcome);

/// A parameter's numbers as the report and the page give them: estimate, SE, z, p, the
/// interval's bounds, and std.all where `standardized`; empty where there is none.
std::vector<std::string> parameter_numbers(const ResultRow& row, bool standardized);

/// The report of a fit of `model` to the data file `data`; first, where the fit did not
/// converge, that the values are not estimates.
std::string fit_report(const FitOutcome& outcome, const Model& model, std::int64_t occasions,
                       std::string_view data);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_REPORT_H_
