#include "fit_run.h"

#include <cmath>

#include "data_file.h"
#include "data_values.h"
#include "fit_report.h"
#include "fit_tables.h"
#include "formats.h"
#include "json.h"
#include "words.h"

namespace ldsgen {

namespace {

// The run ended so. The problem is taken before the run is moved out: it may be the run's own
// (the outcome's refusal), which an argument moved first would leave empty.
FitRun ended(FitRun* run, FitRun::Status status, std::string problem) {
  run->status = status;
  run->problem = std::move(problem);
  return std::move(*run);
}

// The file's first mebibyte, which the check judges; `whole` where the file ends within it.
bool beginning_of(DataSource& source, DataBeginning* beginning, std::string* error) {
  beginning->status = DataBeginning::kRead;
  bool ended = true;
  const bool read = source.read(
      [&](std::string_view block) {
        beginning->text.append(block);
        ended = beginning->text.size() < kDataBytes;
        return ended;
      },
      error);
  if (beginning->text.size() > kDataBytes) beginning->text.resize(kDataBytes);
  beginning->whole = ended;
  return read;
}

}  // namespace

CaseSource cases_again(DataSource& source, const Model& model, std::int64_t occasions,
                       const std::vector<std::string>& columns, std::string* error) {
  return [&source, model, occasions, columns,
          error](const std::function<void(const std::vector<double>&)>& each) {
    CaseReader reader(model, occasions, columns, each);
    source.read([&](std::string_view block) { return reader.text(block); }, error);
    reader.end();
  };
}

FitRun read_for_fit(const FitRequest& q, DataSource& source,
                    std::shared_ptr<const FitData>* data_read) {
  FitRun run;
  // The model and the count judged as for a script; with a header and no --columns, the header
  // names the columns that covariates, groups and an ID are found in, and they are judged again
  // once it is read.
  Request request = q.answers;
  const Model& given = request.variant;
  const bool header_columns = given.columns.empty() && (!given.covariates.empty() ||
                                                        !given.groups.empty() || !given.id.empty());
  Verdict v = judge(request, q.given);
  if (!header_columns && !v.first().empty()) return ended(&run, FitRun::kAnswers, v.first());

  // The beginning of the file, checked before the fit as a script's data are: a file whose
  // values would pour into cases wrongly is refused.
  DataBeginning beginning;
  std::string error;
  if (!beginning_of(source, &beginning, &error)) return ended(&run, FitRun::kUnread, error);
  if (beginning.text.find_first_not_of(" \t\r\n,") == std::string::npos)
    return ended(&run, FitRun::kRefused, "the data file holds no values");
  if (header_columns) {
    const DataSample sample = check_data(beginning, v.chosen, v.occasions.value, DataUse::kFit);
    if (sample.header) {
      for (const ProposedColumn& c : propose_columns(sample, v.chosen, v.occasions.value))
        request.variant.columns.push_back(c.name);
      v = judge(request, q.given);
    }
  }
  if (!v.first().empty()) return ended(&run, FitRun::kAnswers, v.first());
  run.model = v.chosen;
  run.occasions = v.occasions.value;
  const Model& m = run.model;
  const DataSample sample = check_data(beginning, m, run.occasions, DataUse::kFit);
  run.misread = sample.misread;
  run.check_warnings = sample.warnings;
  run.advice = column_options(sample, m, run.occasions);
  if (!run.misread.empty())
    return ended(&run, FitRun::kRefused, "not fitted: the file would be read wrongly");

  // The whole file from its start, a block at a time: memory grows with the missing-data
  // patterns, not the cases.
  FitDataReader data(m, run.occasions);
  CaseReader cases(m, run.occasions, data.columns(),
                   [&](const std::vector<double>& row) { data.add(row); });
  if (!source.read([&](std::string_view block) { return cases.text(block); }, &error))
    return ended(&run, FitRun::kUnread, error);
  if (std::string problem = cases.end(); !problem.empty())
    return ended(&run, FitRun::kRefused, problem);
  run.read = data.columns();
  for (std::size_t place : cases.places()) run.at.push_back(place + 1);
  *data_read = data.finish();
  run.status = FitRun::kFitted;
  return run;
}

FitRun run_fit(const FitRequest& q, DataSource& source) {
  std::shared_ptr<const FitData> data;
  FitRun run = read_for_fit(q, source, &data);
  if (run.status != FitRun::kFitted) return run;
  const Model& m = run.model;
  const FitProblem problem(m, run.occasions, data);
  // Robust ML reads the cases again, as they were read: a second pass, not every case kept.
  FitOptions options = q.options;
  std::string again;
  options.cases = cases_again(source, m, run.occasions, run.read, &again);
  run.outcome = fit_outcome(m, problem, options);
  if (!again.empty()) return ended(&run, FitRun::kUnread, again);
  if (!run.outcome.refused.empty()) return ended(&run, FitRun::kRefused, run.outcome.refused);
  run.status = FitRun::kFitted;
  return run;
}

std::string fit_json(const FitRun& run) {
  Json json;
  std::string problem = run.problem;
  if (!run.misread.empty()) {
    // The console's lines in its order: why, its warnings, its advice.
    std::vector<std::string> why = run.misread;
    for (const std::string& warning : run.check_warnings) why.push_back("warning: " + warning);
    for (const std::string& advice : run.advice) why.push_back(advice);
    problem = "the file would be read wrongly";
    for (std::size_t k = 0; k < why.size(); ++k) problem += (k == 0 ? ": " : "; ") + why[k];
  }
  json.key("problem").string(printable(problem));
  if (run.status != FitRun::kFitted) return json.done();
  const FitOutcome& o = run.outcome;
  std::vector<std::string> at;
  for (std::size_t place : run.at) at.push_back(std::to_string(place));
  json.key("read").strings(run.read);
  json.key("at").strings(at);
  json.key("converged").number(o.converged);
  json.key("cases").number(static_cast<std::uint64_t>(o.cases));
  // The measures as the report gives them, in words, after the cases fitted.
  std::vector<std::pair<std::string, std::string>> named = {{"Cases", std::to_string(o.cases)}};
  for (auto& line : measures_in_words(o)) named.push_back(std::move(line));
  std::vector<std::string> measures, rows;
  for (const auto& [name, value] : named) {
    Json measure;
    measure.key("name").string(name);
    measure.key("value").string(value);
    measures.emplace_back(measure.done());
  }
  json.key("measures").list(measures);
  // The parameters as the report gives them, in its numbers.
  for (const ResultRow& r : o.rows) {
    const std::vector<std::string> numbers = parameter_numbers(r, true);
    Json row;
    row.key("name").string(r.name);
    int k = 0;
    for (const char* key : {"estimate", "se", "z", "p", "lower", "upper", "std"})
      row.key(key).string(numbers[k++]);
    row.key("meaning").string(r.meaning);
    rows.emplace_back(row.done());
  }
  json.key("standardized").number(o.standardized);
  json.key("level").string(in_digits(100 * o.ci_level, 6) + "%");
  json.key("rows").list(rows);
  // The warnings as the console gives them.
  std::vector<std::string> warnings;
  for (const std::string& w : run.check_warnings) warnings.push_back(printable(w));
  for (const std::string& w : o.warnings) warnings.push_back(printable(w));
  json.key("warnings").strings(warnings);
  json.key("estimates").string(o.converged ? estimates_csv(o) : "");
  json.key("measuresCsv").string(o.converged ? measures_csv(o) : "");
  json.key("svg").string(o.svg);
  json.key("diagram").string(o.diagram);
  return json.done();
}

}  // namespace ldsgen
