// The web page's entry points into the core, called from the page's worker. Every rule about
// answers and scripts is the core's; this only hands answers in and text and blocks out.
#include <emscripten.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "answers.h"
#include "data_file.h"
#include "dynamics_figure.h"
#include "json.h"
#include "lavaan_writer.h"
#include "model.h"
#include "model_checks.h"
#include "model_options.h"
#include "mplus_output.h"
#include "path_diagram.h"
#include "piece_writer.h"
#include "request.h"
#include "script.h"
#include "script_size.h"

namespace {

using ldsgen::FileRole;

// Larger scripts than this take the console program: a browser tab holds a download in memory.
constexpr std::int32_t kMaxWebOccasions = 1000000;
constexpr std::size_t kPreviewLines = 300;
// A column's roles are offered in a list: beyond this many it would not be one anyone reads.
constexpr std::int64_t kMostRoles = 2000;

// The answers as the core takes them, kept between the calls of one request.
struct Answers {
  std::string script_name, data_name;
  ldsgen::Model model;
  std::int32_t occasions = 0;
  bool ok = false;
} g_answers;

std::string g_result;

// Hands the writer's blocks to the page, with CR LF line ends where the user chose them.
class PageSink : public ldsgen::Sink {
 public:
  explicit PageSink(bool crlf) : crlf_(crlf) {}
  bool write(const char* data, std::size_t size) override;

 private:
  bool crlf_;
  std::string expanded_;
};

}  // namespace

EM_JS(void, ldsgen_block, (const char* data, std::size_t size),
      { Module.onBlock(HEAPU8.subarray(data, data + size)); });

// The first lines go to the page at once: a large script takes seconds to count and draw; and
// the page hears how far it has got, so that it can tell a long preview from a worker that hangs.
EM_JS(void, ldsgen_head, (const char* text), { Module.onHead(UTF8ToString(text)); });
EM_JS(void, ldsgen_progress, (double bytes), { Module.onProgress(bytes); });

bool PageSink::write(const char* data, std::size_t size) {
  if (!crlf_) {
    ldsgen_block(data, size);
    return true;
  }
  expanded_.clear();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') expanded_ += '\r';
    expanded_ += data[i];
  }
  ldsgen_block(expanded_.data(), expanded_.size());
  return true;
}

namespace {

// Keeps the first lines of a script for the preview, feeds every line to the diagram, and
// counts lines and bytes.
class PreviewSink : public ldsgen::Sink {
 public:
  std::string head;
  std::uint64_t lines = 0, bytes = 0;
  ldsgen::DiagramReader diagram;

  bool write(const char* data, std::size_t size) override {
    bytes += size;
    if (bytes - reported_ >= 16 << 20) ldsgen_progress(static_cast<double>(reported_ = bytes));
    const std::string_view block(data, size);
    diagram.text(block);
    lines += static_cast<std::uint64_t>(std::count(block.begin(), block.end(), '\n'));
    // The head: the first lines, whole, for the page to show at once.
    for (std::size_t at = 0; head_lines_ < kPreviewLines && at < block.size();) {
      const std::size_t end = block.find('\n', at);
      if (end == std::string_view::npos) {
        head.append(block.substr(at));
        break;
      }
      head.append(block.substr(at, end + 1 - at));
      if (++head_lines_ == kPreviewLines) ldsgen_head(head.c_str());
      at = end + 1;
    }
    return true;
  }

 private:
  std::uint64_t reported_ = 0;
  std::size_t head_lines_ = 0;
};

}  // namespace

extern "C" {

/// Checks the four answers. Returns JSON: a problem for each field (empty when it is taken),
/// the warnings, the file name to save under, whether a script can be written and its size.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_check(const char* script_field, int model,
                                              const char* data_field, const char* occasions_field,
                                              int crlf, const char* model_options) {
  ldsgen::Model variant;
  const std::string unread = ldsgen::set_model_option_lines(&variant, model_options);
  ldsgen::Verdict v =
      ldsgen::judge({script_field, model == 1 ? "1" : "0", data_field, occasions_field, variant},
                    ldsgen::Given::kFields);
  const std::string options = unread.empty() ? v.options : unread;
  std::vector<std::string> warnings = v.data_warnings;
  if (v.occasions.problem.empty() && v.occasions.value > kMaxWebOccasions) {
    v.occasions.problem =
        "the page writes scripts of up to 1000000 occasions: for more, use the ldsgen console "
        "program";
  } else {
    warnings.insert(warnings.end(), v.count_warnings.begin(), v.count_warnings.end());
  }
  const ldsgen::FileName &script = v.script, &data = v.data;
  const ldsgen::Occasions& occasions = v.occasions;
  const ldsgen::Model& chosen = v.chosen;
  g_answers = {script.name, data.name, chosen, occasions.value,
               script.problem.empty() && data.problem.empty() && occasions.problem.empty() &&
                   options.empty()};
  ldsgen::Json json;
  json.key("script").string(script.problem);
  json.key("data").string(data.problem);
  json.key("occasions").string(occasions.problem);
  json.key("options").string(options);
  json.key("warnings").strings(warnings);
  json.key("startNames").strings(ldsgen::start_names(chosen));
  json.key("name").string(script.name);
  json.key("ok").number(g_answers.ok);
  if (g_answers.ok) {
    // The size is known before a byte is written, so that Copy can refuse a script too large.
    const ldsgen::ScriptSize size =
        ldsgen::script_size(g_answers.model, g_answers.data_name, g_answers.occasions);
    json.key("bytes").number(size.bytes + (crlf ? size.lines : 0));
  }
  g_result = json.done();
  return g_result.c_str();
}

/// The preview of the answers last checked: the first lines, the counts and the path diagram,
/// with its legend or without.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_preview(int legend) {
  PreviewSink buf;
  {
    ldsgen::ScriptWriter w(buf);
    ldsgen::write_script(w, g_answers.model, g_answers.data_name, g_answers.occasions);
    w.flush();
  }
  ldsgen::Json json;
  json.key("head").string(buf.head);
  json.key("lines").number(buf.lines);
  json.key("bytes").number(buf.bytes);
  json.key("svg").string(buf.diagram.svg(legend != 0));
  json.key("unknown").strings(buf.diagram.unknown());
  g_result = json.done();
  return g_result.c_str();
}

/// The most of a data file the page reads for its check, in bytes.
EMSCRIPTEN_KEEPALIVE double ldsgen_data_bytes() {
  return static_cast<double>(ldsgen::kDataBytes);
}

/// Checks a data file's beginning (`whole` when it is all of it) against the script of the
/// answers last checked. Returns JSON: the first rows, whether the first is a header, the
/// columns of data, a likely missing-value code, the warnings, and a name and role proposed for
/// each column (with the model's observed names to choose from).
EMSCRIPTEN_KEEPALIVE const char* ldsgen_inspect(const char* text, int whole) {
  ldsgen::DataBeginning data;
  data.status = ldsgen::DataBeginning::kRead;
  data.text = text;
  data.whole = whole != 0;
  const std::int64_t occasions = std::max<std::int32_t>(g_answers.occasions, 1);
  const ldsgen::DataSample sample = ldsgen::check_data(data, g_answers.model, occasions);
  ldsgen::Json json;
  json.key("rows").raw("[");
  for (std::size_t k = 0; k < sample.rows.size(); ++k) {
    if (k > 0) json.raw(",");
    json.strings(sample.rows[k]);
  }
  json.raw("]");
  json.key("header").number(sample.header);
  json.key("headerLine").number(sample.header_line);
  json.key("columns").number(sample.columns);
  json.key("missing").string(sample.missing_code);
  json.key("warnings").strings(sample.warnings);
  std::vector<std::string> names, roles;
  // Without a header, a file of more columns than the model says nothing of which are the
  // model's: roles by position would be a guess, fitted and written as if named. The user
  // chooses them.
  const bool guessed =
      !sample.header &&
      sample.columns > static_cast<std::size_t>(ldsgen::observed_count(g_answers.model, occasions));
  std::size_t k = 0;
  for (const ldsgen::ProposedColumn& c :
       ldsgen::propose_columns(sample, g_answers.model, occasions)) {
    ++k;
    if (guessed) {
      std::string name = "v" + std::to_string(k);
      if (!ldsgen::observed_match(g_answers.model, name, occasions).empty())
        name = "col" + std::to_string(k);
      names.push_back(name);
      roles.push_back("unused");
      continue;
    }
    names.push_back(c.name);
    roles.push_back(c.role == ldsgen::ProposedColumn::kId         ? "id"
                    : c.role == ldsgen::ProposedColumn::kObserved ? "observed"
                                                                  : "unused");
  }
  json.key("names").strings(names);
  json.key("roles").strings(roles);
  // The roles a column can take: the model's observed variables, as many as a table can offer.
  std::vector<std::string> observed;
  for (std::int64_t k = 0;
       k < std::min<std::int64_t>(ldsgen::observed_count(g_answers.model, occasions), kMostRoles);
       ++k)
    observed.push_back(ldsgen::observed_name(g_answers.model, k, occasions));
  json.key("observed").strings(observed);
  g_result = json.done();
  return g_result.c_str();
}

namespace {
ldsgen::OutputReader g_output;
/// The values of the output read last: where a typed proportional change or coupling is the one
/// it gave for occasion 1, its values for the later occasions go with it.
ldsgen::Estimates g_read;
/// Its covariates' effects, where covariates predict the initial levels and slopes: the values
/// typed for the covariates move the means by them.
std::vector<ldsgen::CovariateEffect> g_effects;
/// The groups of the output read last, where it has groups: the values typed stand for the
/// first's, the others' are drawn as read.
std::vector<ldsgen::GroupResults> g_groups;

// The key of a covariate's value: at-age.
constexpr std::string_view kAt = "at-";
}  // namespace

/// What the values typed (KEY=VALUE, one to a line) say about the change of the model of the
/// answers last checked. Returns JSON: the model's keys and their meanings, the values its
/// starting values give, why a value is refused, those the levels lack, and, when none is
/// lacking, the words on the equilibrium, the trajectory table and the figure.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_dynamics(const char* typed) {
  const ldsgen::Model& model = g_answers.model;
  ldsgen::Estimates values;
  std::string problem, at;
  for (std::string_view text = typed; !text.empty();) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string_view::npos) continue;
    // A covariate's value, as --at gives it: age=40.
    if (line.substr(0, kAt.size()) == kAt) {
      at += std::string(line.substr(kAt.size())) + " ";
      continue;
    }
    const std::string why =
        ldsgen::set_estimate(&values, line.substr(0, equals), line.substr(equals + 1));
    if (problem.empty()) problem = why;
  }
  using E = ldsgen::Estimates;
  using Values = std::array<std::optional<double>, 2> E::*;
  using ByOccasion = std::array<std::vector<double>, 2> E::*;
  const std::pair<Values, ByOccasion> changes[] = {
      {&E::beta, &E::beta_by_occasion},
      {&E::coupling, &E::coupling_by_occasion},
      {&E::change_coupling, &E::change_coupling_by_occasion}};
  for (const auto& [value, by_occasion] : changes)
    for (std::size_t v = 0; v < 2; ++v)
      if ((values.*value)[v] && (values.*value)[v] == (g_read.*value)[v])
        (values.*by_occasion)[v] = (g_read.*by_occasion)[v];
  std::vector<ldsgen::GroupResults> groups = g_groups;
  if (!groups.empty()) groups[0].values = values;
  if (!at.empty() && problem.empty() && !g_effects.empty()) {
    ldsgen::MplusResults with;
    with.values = values;
    with.effects = g_effects;
    with.groups = groups;
    problem = ldsgen::take_covariates_at(&with, at);
    values = with.values;
    groups = with.groups;
  }
  std::vector<std::string> keys = ldsgen::estimate_keys(model);
  std::vector<std::string> meanings, start_keys, start_values;
  for (const std::string& key : keys) meanings.push_back(ldsgen::estimate_meaning(model, key));
  // The covariates' values follow, where the output read last has covariates: each once, in the
  // order it gives them.
  std::vector<std::string> covariates;
  for (const ldsgen::CovariateEffect& e : g_effects)
    if (std::find(covariates.begin(), covariates.end(), e.covariate) == covariates.end())
      covariates.push_back(e.covariate);
  for (const std::string& covariate : covariates) {
    keys.push_back(std::string(kAt) + covariate);
    meanings.push_back("the value of " + covariate + " to draw the change at (0 if empty)");
  }
  for (const auto& [key, value] : ldsgen::starting_estimates(model)) {
    start_keys.push_back(key);
    start_values.push_back(value);
  }
  const std::vector<std::string> missing = ldsgen::missing_estimates(model, values);
  ldsgen::Json json;
  json.key("keys").strings(keys);
  json.key("meanings").strings(meanings);
  json.key("startKeys").strings(start_keys);
  json.key("startValues").strings(start_values);
  json.key("problem").string(problem);
  json.key("missing").string(missing.empty() ? "" : ldsgen::meanings(model, missing));
  if (problem.empty()) problem = ldsgen::dynamics_count_problem(g_answers.occasions);
  if (missing.empty() && problem.empty() && g_answers.ok) {
    const ldsgen::Trajectory t = ldsgen::trajectory(model, values, g_answers.occasions);
    const std::string warning = ldsgen::covariance_warning(model, values);
    json.key("regime").string(ldsgen::regime(model, values) +
                              (warning.empty() ? "" : " Note: " + warning + "."));
    if (groups.empty()) {
      json.key("csv").string(ldsgen::trajectory_csv(model, t));
      json.key("svg").string(ldsgen::dynamics_svg(model, values, t));
    } else {
      const ldsgen::GroupsDrawn drawn =
          ldsgen::draw_groups(model, groups, g_answers.occasions, true);
      json.key("csv").string(drawn.csv);
      json.key("svg").string(drawn.svg);
    }
  }
  g_result = json.done();
  return g_result.c_str();
}

/// Reads an Mplus output a block at a time: the text of each block, then the end.
EMSCRIPTEN_KEEPALIVE void ldsgen_output_text(const char* block) {
  g_output.text(block);
}

/// What the output read says. Returns JSON: why it is refused, the model as options by the
/// console's names (NAME=VALUE lines), the count of occasions, and the values read by key.
EMSCRIPTEN_KEEPALIVE const char* ldsgen_output_end() {
  const ldsgen::MplusResults r = g_output.end();
  g_output = ldsgen::OutputReader();
  ldsgen::Json json;
  json.key("error").string(r.error);
  if (r.error.empty()) {
    const ldsgen::Model& m = r.model;
    std::vector<std::string> options;
    for (const auto& [name, value] : ldsgen::options_of(m)) options.push_back(name + "=" + value);
    json.key("bivariate").number(m.kind == ldsgen::ModelKind::Bivariate);
    json.key("options").strings(options);
    json.key("occasions").number(static_cast<std::uint64_t>(r.occasions));
    json.key("read").strings(r.read);
    json.key("values").strings(r.printed);
    json.key("said").string(ldsgen::meanings(m, r.read));
    json.key("lacking").string(ldsgen::meanings(m, ldsgen::lacking(r)));
    std::vector<std::string> notes = r.notes;
    if (!r.groups.empty()) {
      std::vector<std::string> names;
      for (const ldsgen::GroupResults& g : r.groups) names.push_back(ldsgen::lower_case(g.name));
      notes.push_back("the output has the groups " + ldsgen::in_words(names) +
                      ": the values shown are " + names[0] +
                      "'s, and the figure draws every group as read");
    }
    json.key("notes").strings(notes);
    g_read = r.values;
    g_effects = r.effects;
    g_groups = r.groups;
  }
  g_result = json.done();
  return g_result.c_str();
}

/// Writes the script of the answers last checked, block by block, to Module.onBlock.
EMSCRIPTEN_KEEPALIVE void ldsgen_write(int crlf) {
  PageSink buf(crlf != 0);
  ldsgen::ScriptWriter w(buf);
  ldsgen::write_script(w, g_answers.model, g_answers.data_name, g_answers.occasions);
  w.flush();
}

/// Writes the R script (lavaan) of the answers last checked, block by block, to Module.onBlock.
EMSCRIPTEN_KEEPALIVE void ldsgen_write_lavaan(int crlf) {
  PageSink buf(crlf != 0);
  ldsgen::ScriptWriter w(buf);
  ldsgen::write_lavaan_script(w, g_answers.model, g_answers.data_name, g_answers.occasions);
  w.flush();
}

}  // extern "C"
