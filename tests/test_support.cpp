/*
 * Supplies the helpers the tests share. run() drives the whole dialogue with its script going into
 * an in-memory MemoryFile, wrapped in a MemoryScript, and gathers console, errors, text, flush
 * sizes and write count into an Outcome. Other helpers cut a script's MODEL body, read golden
 * files, and split or search text. For drawings, boxes() and segments() turn SVG elements and path
 * data into rectangles and straight pieces that meets() tests for overlap. variants() and
 * with_options() build models, and problem_of(), value() and cholesky_of_implied() work on fit
 * problems and their values.
 */
#include "test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "dialogue.h"
#include "fit_checks.h"
#include "model_options.h"
#include "script.h"

namespace ldsgen::testing {

// Every call is counted, even one that stores nothing. Only what fits under capacity_ is kept, so
// a write that crosses it keeps its first part and returns false. Example: capacity 10, 8 held, 5
// offered: 2 taken, false.
bool MemoryFile::write(const char* data, std::size_t size) {
  ++writes_;
  const std::size_t taken = std::min(capacity_ - text_.size(), size);
  text_.append(data, taken);
  return taken == size;
}

// Records the size reached at each flush and never fails, so tests can check where flushes fell.
bool MemoryFile::flush() {
  flushed_sizes_.push_back(text_.size());
  return true;
}

Outcome run(const std::string& input, std::size_t capacity, const std::vector<std::string>& foreign,
            std::optional<std::uint64_t> free_space) {
  Outcome result;
  MemoryFile file(capacity);
  std::istringstream in(input);
  std::ostringstream out, err;
  DialogueSetup setup;
  setup.quiet = true;  // the line that says what was written has tests of its own
  // A name listed in foreign is refused as someone's own file, and script_name stays empty. Any
  // other name gets a MemoryScript over the local file, which reports a commit through
  // result.committed.
  setup.create = [&](const std::string& name) {
    OpenedScript opened;
    if (std::find(foreign.begin(), foreign.end(), name) != foreign.end()) {
      opened.status = OpenedScript::kNotAScript;
      return opened;
    }
    result.script_name = name;
    opened.status = OpenedScript::kOpened;
    opened.file = std::make_unique<MemoryScript>(&file, &result.committed, free_space);
    return opened;
  };
  // The file is read only after the dialogue returns; it holds every byte written, whether
  // committed or not.
  result.status = run_dialogue(in, out, err, setup);
  result.console = out.str();
  result.errors = err.str();
  result.script = file.text();
  result.flushed_sizes = file.flushed_sizes();
  result.writes = file.writes();
  return result;
}

// The body runs from just after the first MODEL heading to the last OUTPUT line. If either is
// missing, a marker text comes back instead, so the comparison fails visibly rather than throwing.
std::string model_body(const std::string& script) {
  const std::string heading = "MODEL:\n";
  std::size_t begin = script.find(heading);
  std::size_t end = script.rfind("OUTPUT:  TECH1 TECH4;\n");
  if (begin == std::string::npos || end == std::string::npos) return "(no MODEL body)";
  begin += heading.size();
  return script.substr(begin, end - begin);
}

std::string golden(const std::string& name) {
  std::ifstream file(std::string(LDSGEN_GOLDEN_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The leading newline lets the first line match. The searched line must be followed by a newline,
// so a final line without one is not found.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

int count(const std::string& text, const std::string& what) {
  int k = 0;
  // Each search restarts one past the last match, so overlaps count: "aa" in "aaa" gives 2.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++k;
  return k;
}

// Each line is taken to hold at most one element: an observed square, a latent circle, or a label
// or ellipsis text. Anything else is skipped.
std::vector<Box> boxes(const std::string& svg) {
  std::vector<Box> out;
  const std::regex rect(
      "<rect class=\"observed\" x=\"([-.0-9]+)\" y=\"([-.0-9]+)\" width=\"([.0-9]+)\"");
  const std::regex circle(
      "<circle class=\"latent\" cx=\"([-.0-9]+)\" cy=\"([-.0-9]+)\" r=\"([.0-9]+)\"");
  const std::regex text(
      "<text class=\"(label [a-z-]+|ellipsis)\" x=\"([-.0-9]+)\" y=\"([-.0-9]+)\" "
      "text-anchor=\"([a-z]+)\">([^<]*)</text>");
  for (const std::string& line : lines(svg)) {
    std::smatch m;
    if (std::regex_search(line, m, rect)) {
      const double x = std::stod(m[1]), y = std::stod(m[2]), s = std::stod(m[3]);
      out.push_back({x, y, x + s, y + s, line});
    } else if (std::regex_search(line, m, circle)) {
      const double x = std::stod(m[1]), y = std::stod(m[2]), r = std::stod(m[3]);
      out.push_back({x - r, y - r, x + r, y + r, line});
    } else if (std::regex_search(line, m, text)) {
      const std::string s = m[5];
      // Text width is estimated at 7.2 per character, counting only bytes that are not UTF-8
      // continuation bytes, so a multi-byte character counts once.
      const double width = 7.2 * static_cast<double>(std::count_if(s.begin(), s.end(), [](char c) {
                             return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                           }));
      double x = std::stod(m[2]);
      const double y = std::stod(m[3]);
      // The anchor shifts the box left; "ly1" centred at x 100 is 21.6 wide and starts at 89.2.
      // The box spans 9 above the baseline to 3 below.
      if (m[4] == "middle") x -= width / 2;
      if (m[4] == "end") x -= width;
      out.push_back({x, y - 9, x + width, y + 3, line});
    }
  }
  return out;
}

// Tokens must be separated by spaces, with absolute coordinates. M moves, L adds one piece, and Q
// or C become 24 chords starting at the current point. Other tokens are ignored.
std::vector<Segment> segments(const std::string& d) {
  std::vector<Segment> out;
  std::istringstream in(d);
  std::string op;
  double x = 0, y = 0;
  while (in >> op) {
    if (op == "M") {
      in >> x >> y;
    } else if (op == "L") {
      double a, b;
      in >> a >> b;
      out.push_back({x, y, a, b});
      x = a, y = b;
    } else if (op == "Q" || op == "C") {
      std::vector<double> p = {x, y};
      for (int k = 0; k < (op == "Q" ? 4 : 6); ++k) p.push_back(0), in >> p.back();
      const std::size_t n = p.size() / 2;
      for (int step = 1; step <= 24; ++step) {
        const double t = step / 24.0;
        std::vector<double> q = p;  // de Casteljau
        // Each level interpolates neighbouring points at t. After n-1 levels, q[0] and q[1] are
        // the curve's point at t.
        for (std::size_t level = 1; level < n; ++level)
          for (std::size_t k = 0; k + level < n; ++k)
            for (int c = 0; c < 2; ++c)
              q[2 * k + c] = (1 - t) * q[2 * k + c] + t * q[2 * k + 2 + c];
        out.push_back({x, y, q[0], q[1]});
        x = q[0], y = q[1];
      }
    }
  }
  return out;
}

bool meets(const Segment& s, const Box& b) {
  // For each box edge, p is the direction's component and q the start's distance inside that edge.
  // A parallel piece lying outside is rejected; otherwise entering raises t0 and leaving lowers
  // t1. Merely touching the box still counts as meeting it.
  double t0 = 0, t1 = 1;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {s.x1 - b.left, b.right - s.x1, s.y1 - b.top, b.bottom - s.y1};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
    } else {
      const double r = q[k] / p[k];
      if (p[k] < 0) t0 = std::max(t0, r);
      if (p[k] > 0) t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

std::vector<Model> variants(bool all_parts) {
  std::vector<Model> all;
  const Change kinds[] = {Change::Dual, Change::Proportional, Change::Constant, Change::None};
  // Each y change kind gives one univariate model, then 16 bivariate ones (4 x kinds by 4
  // couplings): 4 times 17 is 68 before the extras.
  for (Change y : kinds) {
    Model u;
    u.y_change = y;
    all.push_back(u);
    for (Change x : kinds) {
      for (Coupling c : {Coupling::Both, Coupling::YToX, Coupling::XToY, Coupling::None}) {
        Model m(ModelKind::Bivariate);
        m.y_change = y;
        m.x_change = x;
        m.coupling = c;
        all.push_back(m);
      }
    }
  }
  if (!all_parts) return all;
  // The extras change one model in place, so each keeps every earlier setting, including kind
  // flips that leave the names set.
  Model named(ModelKind::Bivariate);
  named.y_name = "anxiet";
  named.x_name = "dep";
  all.push_back(named);
  named.kind = ModelKind::Univariate;
  all.push_back(named);
  named.residuals = Residuals::Free;
  all.push_back(named);
  named.kind = ModelKind::Bivariate;
  all.push_back(named);
  // Covariates, with the longest names: one, then two with x's slope gone.
  named.columns = {"id", "anxiet1", "dep1", "agegroup", "sex"};
  named.covariates = {"agegroup"};
  all.push_back(named);
  named.covariates = {"agegroup", "sex"};
  named.x_change = Change::Proportional;
  all.push_back(named);
  named.kind = ModelKind::Univariate;
  all.push_back(named);
  // Change-to-change couplings: both ways; one way with no coupling of levels; one way into a
  // variable whose only change of its own is the other's level coupled to it.
  Model changes(ModelKind::Bivariate);
  changes.change_coupling = Coupling::Both;
  all.push_back(changes);
  changes.change_coupling = Coupling::YToX;
  changes.coupling = Coupling::None;
  all.push_back(changes);
  changes.change_coupling = Coupling::XToY;
  changes.coupling = Coupling::XToY;
  changes.y_change = Change::None;
  changes.x_change = Change::Proportional;
  all.push_back(changes);
  // Several indicators: 2, both drawn, and 3 with long names and free residuals, one not drawn.
  Model indicators(ModelKind::Bivariate);
  indicators.indicators = 2;
  all.push_back(indicators);
  indicators.kind = ModelKind::Univariate;
  all.push_back(indicators);
  indicators.indicators = 3;
  indicators.y_name = "anxiet";
  indicators.x_name = "dep";
  indicators.residuals = Residuals::Free;
  all.push_back(indicators);
  indicators.kind = ModelKind::Bivariate;
  all.push_back(indicators);
  return all;
}

std::string describe(const Model& m) {
  // Enums print as their numbers, keeping the trace short.
  return std::to_string(static_cast<int>(m.kind)) + " y" +
         std::to_string(static_cast<int>(m.y_change)) + " x" +
         std::to_string(static_cast<int>(m.x_change)) + " c" +
         std::to_string(static_cast<int>(m.coupling)) + " cc" +
         std::to_string(static_cast<int>(m.change_coupling)) + " r" +
         std::to_string(static_cast<int>(m.residuals)) + " i" + std::to_string(m.indicators) + " " +
         m.y_name + "/" + m.x_name + " " + std::to_string(m.covariates.size());
}

std::string script_of(const Model& model, std::int64_t occasions) {
  StringSink sink;
  ScriptWriter w(sink);
  write_script(w, model, "d.dat", occasions);
  // The flush pushes any buffered text into the sink before it is read.
  w.flush();
  return sink.str();
}

Model with_options(std::initializer_list<std::pair<const char*, const char*>> options,
                   ModelKind kind) {
  Model model(kind);
  // Thrown, not asserted: the fuzzer links this file without GoogleTest, which reports an
  // exception as the test's failure.
  for (const auto& [name, value] : options) {
    if (std::string problem = set_model_option(&model, name, value); !problem.empty())
      throw std::invalid_argument(problem);
  }
  return model;
}

FitProblem problem_of(const Model& model, std::int64_t occasions,
                      const std::vector<std::vector<double>>& rows) {
  FitDataReader reader(model, occasions);
  for (const std::vector<double>& row : rows) reader.add(row);
  return FitProblem(model, occasions, reader.finish());
}

double& value(const Model& m, const FitProblem& problem, std::vector<double>* values,
              const std::string& name) {
  for (std::size_t k = 0; k < values->size(); ++k)
    if (value_name(m, problem, k) == name) return (*values)[k];
  throw std::invalid_argument("the fit has no value " + name);
}

// The first k entries are the means, skipped by the offset k. Rows are filled column by column and
// the upper triangle stays zero. A matrix that is not positive definite makes a square root of a
// negative number, which gives NaN. Example: k 1 with variance 4 gives L = {2}.
std::vector<double> cholesky_of_implied(const std::vector<double>& implied, std::size_t k) {
  std::vector<double> l(k * k, 0);
  for (std::size_t j = 0; j < k; ++j) {
    double d = implied[k + j * k + j];
    for (std::size_t c = 0; c < j; ++c) d -= l[j * k + c] * l[j * k + c];
    l[j * k + j] = std::sqrt(d);
    for (std::size_t i = j + 1; i < k; ++i) {
      double v = implied[k + i * k + j];
      for (std::size_t c = 0; c < j; ++c) v -= l[i * k + c] * l[j * k + c];
      l[i * k + j] = v / l[j * k + j];
    }
  }
  return l;
}

}  // namespace ldsgen::testing
