// Robust ML's numbers for tests/sem/robust.R, until the command line takes --estimator=mlr: the
// model and the data file as ldsgen's --fit takes them (-m, -d, -n and the model's options), the
// file read as the fit reads it and read again for the scores. Prints the ML estimates with
// their robust standard errors ("name estimate se") and the measures ("name value").
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "command_line.h"
#include "data_values.h"
#include "fit.h"
#include "fit_checks.h"
#include "fit_measures.h"
#include "fit_problem.h"
#include "request.h"
#include "robust.h"

int main(int argc, char** argv) {
  using namespace ldsgen;
  const CommandLine line = read_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (!line.error.empty() || !line.data) {
    std::cerr << "ldsgen_robust_probe: " << line.error << "\n";
    return 2;
  }
  const Verdict v = judge({std::nullopt, line.model, std::nullopt, line.occasions, line.variant},
                          Given::kArguments);
  if (!v.first().empty()) {
    std::cerr << "ldsgen_robust_probe: " << v.first() << "\n";
    return 2;
  }
  const Model& m = v.chosen;
  const std::int64_t n = v.occasions.value;
  std::ifstream file(*line.data, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  const std::string all = text.str();
  FitDataReader reader(m, n);
  const std::vector<std::string> columns = reader.columns();
  auto read = [&](const std::function<void(const std::vector<double>&)>& each) {
    CaseReader cases(m, n, columns, each);
    cases.text(all);
    return cases.end();
  };
  if (const std::string refused = read([&](const std::vector<double>& row) { reader.add(row); });
      !refused.empty()) {
    std::cerr << "ldsgen_robust_probe: " << refused << "\n";
    return 2;
  }
  const FitProblem problem(m, n, reader.finish());
  StartCounts counts;
  const FitResult r =
      best_fit(problem, given_starts(problem, starting_values(problem)), 0, &counts);
  if (!r.converged) {
    std::cerr << "ldsgen_robust_probe: the fit did not converge\n";
    return 1;
  }
  const FitMeasures ml = fit_measures(problem, r);
  const RobustFit robust = robust_fit(problem, r, ml, [&](const auto& each) { read(each); });
  std::printf("log-likelihood %.10g\n", r.log_likelihood);
  for (const auto& [name, value] : ml.named()) std::printf("%s %.10g\n", name.c_str(), value);
  for (const auto& [name, value] : robust.named()) std::printf("%s %.10g\n", name.c_str(), value);
  std::printf("estimates\n");
  for (std::size_t k = 0; k < r.values.size(); ++k)
    std::printf("%s %.10g %.10g\n", value_name(m, problem, k).c_str(), r.values[k],
                robust.se.empty() ? NAN : robust.se[k]);
  return 0;
}
