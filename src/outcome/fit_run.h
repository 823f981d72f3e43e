// The one way from a request and a data file to everything a front end shows of a fit: the
// answers judged, the file's beginning checked as a script's data are, the file read into the
// data's patterns, the model fitted. The console and the page call it alike and only ask, show
// and save. (A comparison of variants and power planning take the same road.)
#ifndef LDSGEN_FIT_RUN_H_
#define LDSGEN_FIT_RUN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fit_outcome.h"
#include "request.h"

namespace ldsgen {

/// Where a data file's bytes come from, read from its start each time it is asked: the fit reads
/// its beginning to check it, then the whole, and a second pass over the cases needs it again.
class DataSource {
 public:
  virtual ~DataSource() = default;
  /// Hands the bytes to `block` from the start, a block at a time, until they end or `block`
  /// returns false. False, with why in `error` as a message says it, where they can't be read.
  virtual bool read(const std::function<bool(std::string_view)>& block, std::string* error) = 0;
};

/// What to fit: the model's answers (its kind, the count of occasions and its options), judged
/// as the front end gives them, and how.
struct FitRequest {
  Request answers;
  Given given = Given::kArguments;
  FitOptions options;
};

/// How a run ended, and all it has to say.
struct FitRun {
  enum Status {
    kFitted,   // the outcome holds the fit (which may not have converged: outcome.converged)
    kAnswers,  // the answers are refused: `problem` says why
    kUnread,   // the data can't be read: `problem` says why, as the source said it
    kRefused,  // the data can't be fitted: `problem` says why
  } status = kRefused;
  std::string problem;
  /// The check of the file's beginning: why it would be read wrongly (which refuses it), its
  /// warnings and the options it proposes, for the front end to say in this order.
  std::vector<std::string> misread, check_warnings, advice;
  /// The model and count fitted, once judged.
  Model model;
  std::int64_t occasions = 0;
  /// The columns read, and each one's place in the file (from 1): by --columns, else by the
  /// header's names, else in the model's order.
  std::vector<std::string> read;
  std::vector<std::size_t> at;
  FitOutcome outcome;
};

FitRun run_fit(const FitRequest& request, DataSource& source);

/// run_fit()'s road up to the fit: the answers judged, the file checked and read into `data`
/// for the run's model. kFitted here says the data are read and await their fit; any other
/// status ends the run as run_fit() would.
FitRun read_for_fit(const FitRequest& request, DataSource& source,
                    std::shared_ptr<const FitData>* data);

/// The cases of `source` again, as read for `model`, for robust ML's second pass; why they could
/// not be read goes to `error`, which must outlive the fit.
CaseSource cases_again(DataSource& source, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& columns, std::string* error);

/// The run as the page takes it, JSON: `problem` (empty where fitted), and where fitted the
/// columns read and their places, whether it converged, the cases, the measures and the rows as
/// objects, the warnings, the tables, the figure and the diagram.
std::string fit_json(const FitRun& run);

}  // namespace ldsgen

#endif  // LDSGEN_FIT_RUN_H_
