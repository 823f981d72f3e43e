#include "path_diagram.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "parameters.h"
#include "svg.h"
#include "words.h"

namespace ldsgen {

namespace {

using Node = StatementReader::Node;
using Param = StatementReader::Param;
using Path = StatementReader::Path;

}  // namespace

namespace {

// ---- Layout --------------------------------------------------------------------------------

constexpr double kSquare = 44, kRadius = 24;
// The height of a covariate's lane in the band above the drawing.
constexpr double kLane = 56;
// The drawing ends this far from the canvas's right and bottom edges.
constexpr double kMargin = 20;

// What a free parameter means, from the roles of the variables it joins.
struct Meaning {
  std::string symbol, text;
};

bool same(const Node& a, const Node& b) {
  return a.role == b.role && a.var == b.var && a.occasion == b.occasion &&
         a.covariate == b.covariate;
}

bool is_factor(const Node& n) {
  return n.role == 'i' || n.role == 's';
}

// The covariance of two of the initial levels and slopes in a caption's words.
std::string factor_covariance(Term a, Term b, const Stems& stems) {
  const std::string &u = stems[a.variable == Variable::X], &v = stems[b.variable == Variable::X];
  auto part = [](Term t) { return t.role == Role::Slope ? "slope" : "initial level"; };
  if (a.variable == b.variable) return "covariance of the initial level and the slope of " + u;
  if (a.role == b.role)
    return std::string("covariance of the ") +
           (a.role == Role::Slope ? "slopes" : "initial levels") + " of " + u + " and " + v;
  return std::string("covariance of the ") + part(a) + " of " + u + " and the " + part(b) + " of " +
         v;
}

// The model whose parameters a script of these stems can state: every part of change, both
// couplings of levels and of changes, the covariates it names.
Model every_part(const Stems& stems, const std::vector<std::string>& covariates, int indicators) {
  Model m(ModelKind::Bivariate);
  m.indicators = indicators;
  m.change_coupling = Coupling::Both;
  m.y_name = stems[0];
  m.x_name = stems[1];
  m.covariates = covariates;
  return m;
}

Term term_of(const Node& n) {
  static constexpr Role kRoles[] = {Role::Observed, Role::Level, Role::Difference,
                                    Role::Initial,  Role::Slope, Role::Covariate};
  const auto role = static_cast<std::size_t>(std::string_view("oldisc").find(n.role));
  return {kRoles[role], n.var == 'x' ? Variable::X : Variable::Y, n.covariate, n.indicator};
}

bool same_term(Term a, Term b) {
  return a.role == b.role && a.variable == b.variable && a.covariate == b.covariate &&
         a.indicator == b.indicator;
}

// The row of the table a path states, whichever way round its statement names the two.
const Parameter* row_of(const Path& p, const std::vector<Parameter>& table) {
  static constexpr ParameterKind kKinds[] = {ParameterKind::Loading, ParameterKind::Regression,
                                             ParameterKind::Covariance, ParameterKind::Variance,
                                             ParameterKind::Mean};
  const Term to = term_of(p.to), from = term_of(p.from);
  for (const Parameter& row : table) {
    if (row.kind != kKinds[p.kind]) continue;
    if (same_term(row.to, to) && same_term(row.from, from)) return &row;
    if (p.kind == Path::kCovariance && same_term(row.to, from) && same_term(row.from, to))
      return &row;
  }
  return nullptr;
}

Meaning meaning(const Path& p, const std::vector<Parameter>& table, const Stems& stems,
                bool conditional) {
  const Parameter* row = row_of(p, table);
  if (!row) {
    switch (p.kind) {
      case Path::kRegression:
        return {"b", "regression"};
      case Path::kLoading:
        return {"λ", "loading"};
      case Path::kCovariance:
        return {"c", "covariance"};
      case Path::kVariance:
        return {"v", "variance"};
      default:
        return {"m", "mean"};
    }
  }
  // A legend line reads as a caption: "proportional change of y".
  Meaning m{row->symbol, row->meaning.substr(4)};
  if (row->kind == ParameterKind::Covariance && row->label == 0) {
    m.text = factor_covariance(row->to, row->from, stems);
    if (p.by_default) m.text += ", free by default in Mplus";
  }
  // Where covariates predict the initial levels and slopes, these are their intercepts and
  // residual (co)variances, as Mplus names them: the table's words say so, the covariances'
  // words here.
  const bool factor = row->to.role == Role::Initial || row->to.role == Role::Slope;
  if (conditional && factor && row->kind == ParameterKind::Covariance)
    m.text = "residual " + m.text;
  return m;
}

std::string node_name(const Node& n, const Stems& stems, int indicators) {
  std::string s;
  if (n.role == 'l' || n.role == 'd' || n.role == 's') s += n.role;
  s += stems[n.var == 'x'];
  if (n.role != 's') s += std::to_string(n.occasion);
  if (n.role == 'o' && indicators > 1) s += static_cast<char>('a' + n.indicator);
  return s;
}

// Text is about this wide a character, for keeping labels clear of paths and of the edge.
class Drawing {
 public:
  // The bivariate drawing leaves room on its left for the covariances of y's and x's factors
  // in gutters, and right of them for the initial levels' variances' labels; the univariate one
  // for the initial level's variance's label, where a fit's value is wider than its name.
  // Columns are wide enough for the widest label between two of them.
  // Covariates stand in a band above y's block (and below x's), `band` high; their lanes need
  // room for a label `lane_label` wide between the triangle and the initial level or slope.
  Drawing(std::int64_t last, bool bivariate, double label_width, double arc_label, double between,
          double band = 0, double lane_label = 0)
      : arc_label_(arc_label),
        band_(band),
        lane_label_(lane_label),
        column_width_(std::max(220.0, 2 * (between + 24))),
        last_(last),
        bivariate_(bivariate),
        left_(bivariate ? std::max(150.0, 125 + label_width) : std::max(130.0, 66 + label_width)) {
    for (std::int64_t i = 1; i <= last; ++i) {
      if (last > 6 && i == 4) {
        ellipsis_ = static_cast<double>(columns_++);
        i = last - 2;
        continue;
      }
      column_[i] = static_cast<double>(columns_++);
    }
  }

  bool visible(const Node& n) const {
    if (n.role == 'i' || n.role == 's') return true;
    // Of several indicators the first is drawn: the others' paths would crowd its column.
    if (n.role == 'o' && n.indicator > 0) return false;
    if (n.role == 'd') {
      auto a = column_.find(n.occasion), b = column_.find(n.occasion + 1);
      return a != column_.end() && b != column_.end() && b->second == a->second + 1;
    }
    return column_.count(n.column()) > 0;
  }

  // Rows from the top: the y block, then x's block mirrored below it.
  double row(char role, char var) const {
    const double y_rows[] = {120, 220, 320, 420};  // initial level and slope, difference, level
    int k = role == 'i' || role == 's' ? 0 : role == 'd' ? 1 : role == 'l' ? 2 : 3;
    return band_ + (var == 'y' ? y_rows[k] : 980 - y_rows[k]);
  }
  // A height in y's block as drawn, or its mirror image in x's.
  double mirrored(double y, char var) const { return var == 'y' ? y : 980 + 2 * band_ - y; }
  double band() const { return band_; }

  double x_of_column(double c) const { return left_ + c * column_width_; }
  double column_width() const { return column_width_; }

  Point at(const Node& n) const {
    double x;
    if (n.role == 'i') {
      x = x_of_column(0);
    } else if (n.role == 's') {
      x = slope_x();
    } else if (n.role == 'd') {
      x = x_of_column(column_.at(n.occasion) + 0.5);
    } else {
      x = x_of_column(column_.at(n.column()));
    }
    return {x, row(n.role, n.var)};
  }

  // The slope stands above the middle of the difference scores it loads on.
  double slope_x() const {
    const double first = x_of_column(0.5);
    double last = first;
    for (const auto& [occasion, c] : column_)
      if (column_.count(occasion + 1) && column_.at(occasion + 1) == c + 1)
        last = x_of_column(c + 0.5);
    return std::max({(first + last) / 2, x_of_column(0) + 2.5 * kRadius + 40,
                     x_of_column(0) + 2 * kRadius + 1.9 * arc_label_ + 8,
                     x_of_column(0) + (lane_label_ > 0 ? 2 * (lane_label_ + kSquare) + 40 : 0)});
  }

  Point triangle(char var) const {
    return {(x_of_column(0) + slope_x()) / 2, band_ + (var == 'y' ? 40.0 : 940.0)};
  }

  /// Right of every column, and of the slope and its variance's label, where a path can run from
  /// top to bottom.
  double right_gutter() const {
    return std::max(x_of_column(columns_ - 1) + 130, slope_x() + 60 + arc_label_);
  }
  double ellipsis() const { return ellipsis_; }
  std::int64_t last() const { return last_; }
  bool bivariate() const { return bivariate_; }

 private:
  double arc_label_;  // the width of the label between an initial level and its slope
  double band_, lane_label_;
  double column_width_;
  std::int64_t last_;
  bool bivariate_;
  double left_;
  std::map<std::int64_t, double> column_;
  double ellipsis_ = -1;
  int columns_ = 0;
};

// Where a line from `from` towards `to` leaves a node's border.
Point border(const Node& n, Point c, Point toward) {
  const double dx = toward.x - c.x, dy = toward.y - c.y, len = std::hypot(dx, dy);
  if (n.role == 'o') {
    const double t = (kSquare / 2) / std::max(std::fabs(dx), std::fabs(dy));
    return {c.x + dx * t, c.y + dy * t};
  }
  return {c.x + dx / len * kRadius, c.y + dy / len * kRadius};
}

// The label of a path: a fixed value as written, or the free parameter's name and label.
struct PathLabel {
  std::string text;
  const char* kind;
};

class Namer {
 public:
  Namer(const Stems& stems, const std::vector<std::string>& covariates, int indicators,
        const DiagramValues* values = nullptr)
      : stems_(stems),
        covariates_(covariates),
        indicators_(indicators),
        values_(values),
        table_(parameters(every_part(stems, covariates, indicators))),
        conditional_(!covariates.empty()) {}
  PathLabel label(const Path& p) {
    if (p.param.fixed) return {p.param.value, "fixed"};
    Meaning m = meaning(p, table_, stems_, conditional_);
    if (values_) {
      // The fit's value in place of the name and its label: a value held equal is the same on
      // every path that carries it, as the fit gives it for each statement.
      const std::string* value = value_of(p);
      return value ? PathLabel{*value, "estimate"} : PathLabel{m.symbol, "free"};
    }
    if (!p.param.label.empty()) {
      // Parameters held equal share one name: the first meaning seen with a label names it.
      auto [it, added] = by_label_.emplace(p.param.label, m);
      m = it->second;
      m.symbol += " (" + p.param.label + ")";
    } else if (p.kind == Path::kVariance && p.to.role == 'o') {
      // A residual variance without its label is free at its occasion: a name of its own.
      m.symbol += std::to_string(p.to.occasion);
      m.text += " at occasion " + std::to_string(p.to.occasion);
    }
    if (named_.insert(m.symbol).second) legend_.push_back(m);
    return {m.symbol, "free"};
  }
  /// Each name once, in the order the script first uses it.
  const std::vector<Meaning>& legend() const { return legend_; }

 private:
  // A variable as the R script names it, in lower case.
  std::string r_name(const Node& n) const {
    return n.role == 'c' ? lower_case(covariates_[n.covariate]) : node_name(n, stems_, indicators_);
  }
  // The path's value by its statement as the R script states it: a covariance either way round.
  const std::string* value_of(const Path& p) const {
    const std::string from = r_name(p.from), to = r_name(p.to);
    const std::string key = p.kind == Path::kLoading ? from + " =~ " + to
                            : p.kind == Path::kMean
                                ? to + " ~1"
                                : to + (p.kind == Path::kRegression ? " ~ " : " ~~ ") + from;
    auto found = values_->by_statement.find(key);
    if (found == values_->by_statement.end() && p.kind == Path::kCovariance)
      found = values_->by_statement.find(from + " ~~ " + to);
    return found == values_->by_statement.end() ? nullptr : &found->second;
  }

  const Stems& stems_;
  const std::vector<std::string>& covariates_;
  int indicators_;
  const DiagramValues* values_;  // a fit's, printed in place of the names; none: the names
  std::vector<Parameter> table_;
  bool conditional_;  // covariates predict the initial levels and slopes
  std::map<std::string, Meaning> by_label_;
  std::set<std::string> named_;
  std::vector<Meaning> legend_;
};

bool is_zero(const Param& p) {
  // A number is zero when none of its digits is other than 0 ("0", "-0.00").
  return p.fixed && p.value.find_first_of("123456789") == std::string::npos;
}

// A label beside the middle of a straight path, `side` pixels to its left (negative: right).
// The label is centred there, at least far enough out that no corner of its box reaches the path.
Point beside(Point a, Point b, double at, double side, const std::string& text) {
  const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;  // the normal on the path's left
  const double reach = std::fabs(nx) * text_width(text) / 2 + std::fabs(ny) * 6 + 4;
  const double out = (side < 0 ? -1 : 1) * std::max(std::fabs(side), reach);
  return {a.x + dx * at + nx * out, a.y + dy * at + ny * out + kFont / 3};
}

// A path through the points with straight runs and rounded corners.
std::string rounded(const std::vector<Point>& p) {
  constexpr double kCorner = 12;
  std::string d = "M " + number(p[0].x) + " " + number(p[0].y);
  for (std::size_t k = 1; k + 1 < p.size(); ++k) {
    auto toward = [](Point a, Point b, double by) {
      const double len = std::hypot(b.x - a.x, b.y - a.y), t = std::min(by, len / 2) / len;
      return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    };
    const Point in = toward(p[k], p[k - 1], kCorner), out = toward(p[k], p[k + 1], kCorner);
    d += " L " + number(in.x) + " " + number(in.y) + " Q " + number(p[k].x) + " " + number(p[k].y) +
         " " + number(out.x) + " " + number(out.y);
  }
  return d + " L " + number(p.back().x) + " " + number(p.back().y);
}

void draw_path(const Drawing& g, const Path& p, Namer* namer, Svg* svg) {
  const PathLabel label = namer->label(p);
  const Point a = g.at(p.from), b = g.at(p.to);
  const bool observed = p.to.role == 'o';
  const double flip = p.to.var == 'y' ? 1 : -1;  // x's block is drawn upside down
  if (p.kind == Path::kVariance) {
    // A loop on the node: below an observed y of one variable, to the side otherwise.
    if (observed && !g.bivariate()) {
      const double y = b.y + kSquare / 2;
      svg->arrow("M " + number(b.x - 10) + " " + number(y) + " C " + number(b.x - 24) + " " +
                     number(y + 36) + " " + number(b.x + 24) + " " + number(y + 36) + " " +
                     number(b.x + 10) + " " + number(y),
                 true, "variance");
      svg->label({b.x, y + 50}, label.text, label.kind);
      return;
    }
    const double side = observed || p.to.role == 'i' ? -1 : 1;  // left, or right of a slope
    const double x = b.x + side * (observed ? kSquare / 2 : kRadius * 0.8);
    const double dy = observed ? 10 : kRadius * 0.6;
    svg->arrow("M " + number(x) + " " + number(b.y - dy) + " C " + number(x + side * 36) + " " +
                   number(b.y - dy - 16) + " " + number(x + side * 36) + " " +
                   number(b.y + dy + 16) + " " + number(x) + " " + number(b.y + dy),
               true, "variance");
    if (observed) {
      // Beside the square the label would meet the couplings; over (or under) the loop it won't.
      svg->label({b.x - 16, b.y + (p.to.var == 'y' ? -dy - 22 : dy + 22 + kFont)}, label.text,
                 label.kind, "end");
      return;
    }
    svg->label({x + side * 34 + (side < 0 ? -4 : 4), b.y + kFont / 3}, label.text, label.kind,
               side < 0 ? "end" : "start");
    return;
  }
  if (p.kind == Path::kMean) {
    const Point t = g.triangle(p.to.var);
    const Point from{t.x, t.y + flip * 10}, to = border(p.to, b, t);
    svg->arrow(line_d(from, to), false, "mean");
    // A fit's value, wider than a name, nearer the factor: clear of the routes above the triangle.
    const double at = std::string_view(label.kind) == "estimate" ? 0.62 : 0.5;
    svg->label(beside(from, to, at, p.to.role == 'i' ? 12 * flip : -12 * flip, label.text),
               label.text, label.kind);
    return;
  }
  // Couplings cross to the other variable's block through the gap beside the levels: down (or
  // up) the gap's middle to the difference score, clear of every node on the way.
  if (p.kind == Path::kRegression && p.from.role == 'l' && p.to.role == 'd' &&
      p.from.var != p.to.var) {
    const double up = p.to.var == 'y' ? -1 : 1;  // x's level to y's difference goes up
    const double gx = b.x + (p.to.var == 'y' ? -12 : 12);
    const double gy = a.y + up * 60;
    const Point start = border(p.from, a, {gx, gy});
    const double end_y = b.y - up * std::sqrt(kRadius * kRadius - 144);
    svg->arrow("M " + number(start.x) + " " + number(start.y) + " L " + number(gx) + " " +
                   number(gy) + " L " + number(gx) + " " + number(end_y),
               false, "coupling");
    const double label_y = (g.row('o', 'y') + g.row('o', 'x')) / 2 + (p.to.var == 'y' ? -22 : 22);
    svg->label({gx + (p.to.var == 'y' ? -5 : 5), label_y + kFont / 3}, label.text, label.kind,
               p.to.var == 'y' ? "end" : "start");
    return;
  }
  // A change-to-change coupling leaves its difference score for a run just below it (above, in
  // x's block), passes under the next one, and goes down (up) the next gap between its middle's
  // label and the level coupling, to the other variable's difference score: clear of every label
  // on the way.
  if (p.kind == Path::kRegression && p.from.role == 'd' && p.to.role == 'd') {
    const double run = g.mirrored(g.band() + 258, p.from.var);
    const double lane = b.x + (p.to.var == 'x' ? 8 : -8);
    const double end_y = b.y + (p.to.var == 'x' ? -1 : 1) * std::sqrt(kRadius * kRadius - 64);
    const Point corner{a.x + 40, run};
    svg->arrow(rounded({border(p.from, a, corner), corner, {lane, run}, {lane, end_y}}), false,
               "change-coupling");
    // Under the run (over it, in x's block), midway between the difference scores.
    const double middle = (a.x + b.x) / 2;
    svg->label({middle, g.mirrored(g.band() + 270, p.from.var) + kFont / 3}, label.text,
               label.kind);
    return;
  }
  const Point from = border(p.from, a, b), to = border(p.to, b, a);
  const bool two = p.kind == Path::kCovariance;
  svg->arrow(line_d(from, to), two, two ? "covariance" : "regression");
  // Labels sit on the side of a path where nothing else is drawn.
  double at = 0.5, side = 10;
  if (std::fabs(a.x - b.x) < 1) {  // vertical: loadings of observed variables, covariances
    side = two ? 0 : -10;
    if (two) {
      svg->label({b.x + 6, (a.y + b.y) / 2 + kFont / 3}, label.text, label.kind, "start");
      return;
    }
  } else if (std::fabs(a.y - b.y) < 1) {  // horizontal: autoregression
    side = -10 * flip;
  } else if (p.from.role == 's') {  // the slope's fan: near the difference score
    at = 0.75;
    side = (b.x < a.x ? -10 : 10) * flip;
  } else if (p.from.role == 'd') {  // difference score to the next level
    side = 10 * flip;
  } else {  // level to its difference score, the initial level to the first level
    side = 10 * flip;
    // Nearer the level, clear of a coupling that rises (or falls) beside the difference score.
    if (p.from.role == 'l' && g.bivariate()) at = 0.35;
  }
  Point place = beside(from, to, at, side, label.text);
  // A wide label from y's level to its difference score ends left of the coupling that rises
  // beside the difference score.
  if (p.from.role == 'l' && p.to.role == 'd' && p.to.var == 'y' && g.bivariate())
    place.x = std::min(place.x, b.x - 16 - text_width(label.text) / 2);
  svg->label(place, label.text, label.kind);
}

// A point on a latent node's circle, `degrees` clockwise from the right (up is -90). The sine
// is summed from its series rather than taken from the math library, whose argument reduction
// alone is a tenth of the web page's core.
Point on_circle(Point c, double degrees) {
  auto sine = [](double d) {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    const double x = d * 3.14159265358979 / 180;
    double term = x, sum = x;
    for (int k = 1; k < 12; ++k) sum += term *= -x * x / ((2 * k) * (2 * k + 1));
    return sum;
  };
  return {c.x + kRadius * sine(degrees + 90), c.y + kRadius * sine(degrees)};
}

// The covariances Mplus frees by default among the initial levels and slopes, which the script
// does not state. Each has its own route round the model, so that none crosses a label: y0 with
// sy in a shallow arc between them (x0 with sx mirrored below); y0 with x0, y0 with sx and sy
// with x0 down gutters on the left, sy with sx down the right. Labels sit on their top runs.
void draw_factor_covariance(const Drawing& g, const Path& p, Namer* namer, Svg* svg) {
  const PathLabel label = namer->label(p);
  const Node &a = p.from.var == 'y' ? p.from : p.to, &b = p.from.var == 'y' ? p.to : p.from;
  const Point pa = g.at(a), pb = g.at(b);
  if (a.var == b.var) {
    const Point &level = a.role == 'i' ? pa : pb, &slope = a.role == 'i' ? pb : pa;
    const double f = a.var == 'y' ? 1 : -1;  // x's block is drawn upside down
    const Point from = on_circle(level, -5 * f), to = on_circle(slope, 180 + 5 * f);
    const double third = (to.x - from.x) / 3, rise = 28 * f;
    svg->arrow("M " + number(from.x) + " " + number(from.y) + " C " + number(from.x + third) + " " +
                   number(from.y - rise) + " " + number(to.x - third) + " " + number(to.y - rise) +
                   " " + number(to.x) + " " + number(to.y),
               true, "covariance");
    const double peak = from.y - 0.75 * rise;
    svg->label({(from.x + to.x) / 2, f > 0 ? peak + 16 : peak - 10}, label.text, label.kind);
    return;
  }
  // Out of a's top, along a top run, down a gutter, along a run below x's block into b.
  struct Route {
    double gutter, top, below, leave, enter;  // the angles a is left and b entered at
  };
  const Route r = a.role == 'i' && b.role == 'i' ? Route{55, 75, 45, -130, 130}
                  : a.role == 'i'                ? Route{35, 55, 100, -110, 110}  // y0, sx
                  : b.role == 'i'                ? Route{15, 12, 75, -110, 70}    // sy, x0
                                                 : Route{g.right_gutter(), 70, 50, -70, 70};
  const double low = g.row('i', 'x') + r.below, top = g.band() + r.top;
  const Point start = on_circle(pa, r.leave), end = on_circle(pb, r.enter);
  const std::vector<Point> route = {start,           {start.x, top}, {r.gutter, top},
                                    {r.gutter, low}, {end.x, low},   end};
  svg->arrow(rounded(route), true, "covariance");
  // On the top run: above it, or below it where it runs along the top edge; on the right, clear
  // of the covariates' arrows that come down into the slope beside the run's start.
  double x = (route[1].x + route[2].x) / 2;
  if (route[2].x > route[1].x) x = std::max(x, route[1].x + 20 + text_width(label.text) / 2);
  svg->label({x, top - g.band() > 20 ? top - 5 : top + 11}, label.text, label.kind);
}

// Each covariate a square in the band above y's block, over the triangle, with an arrow to each
// initial level and slope it predicts: along the covariate's lane to above the factor, then down
// into it (in the bivariate drawing the same below x's block, mirrored). A lane lower down ends
// nearer the square, so that no arrow crosses another, and its label sits on it.
void draw_covariates(const Drawing& g, const std::vector<const Path*>& paths,
                     const std::vector<std::string>& names, Namer* namer, Svg* svg) {
  const auto count = static_cast<double>(names.size());
  // Into the top of the circle, side by side: about the slope's middle, where the routes of the
  // factors' covariances leave either side (20 degrees from the top); from the initial level's
  // middle towards the triangle, as those routes leave it on the left.
  const double step = count > 1 ? std::min(8.0, 16 / (count - 1)) : 0;
  for (char var : {'y', 'x'}) {
    std::vector<const Path*> into;
    for (const Path* p : paths)
      if (p->to.var == var) into.push_back(p);
    if (into.empty()) continue;
    const double tx = g.triangle(var).x, f = var == 'y' ? 1 : -1;
    for (std::size_t k = 0; k < names.size(); ++k) {
      const double y = g.mirrored(34 + kLane * static_cast<double>(k), var);
      svg->add("<rect class=\"observed\" x=\"" + number(tx - kSquare / 2) + "\" y=\"" +
               number(y - kSquare / 2) + "\" width=\"" + number(kSquare) + "\" height=\"" +
               number(kSquare) + "\" fill=\"white\" stroke=\"black\"/>");
      svg->add("<text class=\"name\" x=\"" + number(tx) + "\" y=\"" + number(y + kFont / 3) +
               "\" text-anchor=\"middle\">" + escape(names[k]) + "</text>");
      svg->extend({tx + kSquare / 2, y + kSquare / 2});
    }
    for (const Path* p : into) {
      const PathLabel label = namer->label(*p);
      const double k = static_cast<double>(p->from.covariate);
      const double y = g.mirrored(34 + kLane * k, var);
      const Point c = g.at(p->to);
      const double side = p->to.role == 'i' ? -1 : 1;  // the lane's end: left of the square
      const double v = side < 0 ? c.x + step * k : c.x + step * ((count - 1) / 2 - k);
      const double into_y = c.y - f * std::sqrt(kRadius * kRadius - (v - c.x) * (v - c.x));
      const Point start{tx + side * kSquare / 2, y};
      svg->arrow(rounded({start, {v, y}, {v, into_y}}), false, "regression");
      svg->label({(start.x + v) / 2, f > 0 ? y - 5 : y + 13}, label.text, label.kind);
    }
  }
}

}  // namespace

// A drawing of everything read, with its legend's lines and notes, to be put in a document.
struct DiagramReader::Drawn {
  Svg svg;
  std::vector<std::string> legend, notes;
  bool bivariate = false;
  std::int64_t last = 0;
};

DiagramReader::Drawn DiagramReader::draw(const DiagramValues* values, double widest_value) const {
  Drawn drawn_out;
  bool& bivariate = drawn_out.bivariate;
  for (const Path& p : paths_) bivariate = bivariate || p.from.var == 'x' || p.to.var == 'x';
  // Room for the widest labels: an initial level's variance, the covariance of an initial level
  // and its slope, and a coupling's (or the residual covariance's) between two columns.
  const std::vector<Parameter> table = parameters(every_part(stems_, covariates(), indicators()));
  // A fit's values take the names' places: room for the widest of them too.
  auto widest = [&](const char* key, const char* after = "") {
    return std::max(text_width(by_key(table, key)->symbol + after), widest_value);
  };
  // Covariates: a lane each in the band, as wide as its widest label.
  double lane_label = 0;
  for (const Parameter& p : table)
    if (p.from.role == Role::Covariate)
      lane_label = std::max({lane_label, text_width(p.symbol), widest_value});
  const Drawing g(last_, bivariate, std::max(widest("var-y0"), widest("var-x0")),
                  // Values go beside the means' arrows from the triangle between the initial
                  // level and the slope, clear of the routes that leave them upwards: room for
                  // more than two of them side by side.
                  std::max({widest("cov-y0-sy"), widest("cov-x0-sx"), 2.4 * widest_value}),
                  bivariate ? widest("coupling-y-to-x", " (3)") : 0,
                  kLane * static_cast<double>(covariates().size()), lane_label);
  std::set<std::tuple<char, char, std::int64_t, int>> seen;
  auto first = [&](const Node& n) {
    return seen.insert({n.role, n.var, n.occasion, n.indicator}).second;
  };
  std::vector<Node> nodes;
  std::vector<const Path*> drawn, regressions;  // the latter on covariates
  bool means[2] = {false, false};
  for (const Path& p : paths_) {
    if (p.from.role == 'c') {
      if (!is_zero(p.param)) regressions.push_back(&p);
      continue;
    }
    if (!g.visible(p.from) || !g.visible(p.to) || is_zero(p.param)) continue;
    drawn.push_back(&p);
    if (p.kind == Path::kMean) means[p.to.var == 'x'] = true;
    for (const Node& n : {p.from, p.to})
      if (first(n)) nodes.push_back(n);
  }
  // Every variable the script names in a drawn occasion is a node, even one with no drawn path.
  for (const Path& p : paths_)
    for (const Node& n : {p.from, p.to})
      if (g.visible(n) && first(n)) nodes.push_back(n);

  // The initial levels and slopes covary unless the script says otherwise: Mplus frees their
  // covariances by default.
  std::vector<Path> assumed;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    for (std::size_t j = i + 1; j < nodes.size(); ++j) {
      const Node &a = nodes[i], &b = nodes[j];
      if (!is_factor(a) || !is_factor(b)) continue;
      const bool stated = std::any_of(paths_.begin(), paths_.end(), [&](const Path& p) {
        return p.kind == Path::kCovariance &&
               ((same(p.from, a) && same(p.to, b)) || (same(p.from, b) && same(p.to, a)));
      });
      // Named y's before x's, an initial level before a slope: φy0,sy.
      const bool swap = a.var != b.var ? a.var == 'x' : a.role == 's';
      if (!stated)
        assumed.push_back({Path::kCovariance, swap ? b : a, swap ? a : b, Param{}, true});
    }
  }
  // In a fixed order, the pair in one block first: y0 with sy, x0 with sx, then across.
  std::sort(assumed.begin(), assumed.end(), [](const Path& p, const Path& q) {
    auto rank = [](const Path& r) {
      return (r.from.var != r.to.var) * 10 + (r.from.var == 'x') * 4 + (r.from.role == 's') * 2 +
             (r.to.role == 's');
    };
    return rank(p) < rank(q);
  });
  for (const Path& p : assumed) drawn.push_back(&p);

  // A level no observed variable loads on is a phantom: drawn dashed.
  std::set<std::pair<char, std::int64_t>> measured;
  for (const Path& p : paths_)
    if (p.kind == Path::kLoading && p.from.role == 'l' && p.to.role == 'o' && !is_zero(p.param))
      measured.insert({p.from.var, p.from.occasion});
  bool phantoms = false;
  Svg& svg = drawn_out.svg;
  Namer namer(stems_, covariates(), indicators(), values);
  for (const Node& n : nodes) {
    const Point c = g.at(n);
    if (n.role == 'l' && measured.count({n.var, n.occasion}) == 0) {
      phantoms = true;
      svg.add("<circle class=\"latent phantom\" cx=\"" + number(c.x) + "\" cy=\"" + number(c.y) +
              "\" r=\"" + number(kRadius) +
              "\" fill=\"white\" stroke=\"black\" stroke-dasharray=\"4 3\"/>");
    } else if (n.role == 'o') {
      svg.add("<rect class=\"observed\" x=\"" + number(c.x - kSquare / 2) + "\" y=\"" +
              number(c.y - kSquare / 2) + "\" width=\"" + number(kSquare) + "\" height=\"" +
              number(kSquare) + "\" fill=\"white\" stroke=\"black\"/>");
    } else {
      svg.add("<circle class=\"latent\" cx=\"" + number(c.x) + "\" cy=\"" + number(c.y) +
              "\" r=\"" + number(kRadius) + "\" fill=\"white\" stroke=\"black\"/>");
    }
    svg.add("<text class=\"name\" x=\"" + number(c.x) + "\" y=\"" + number(c.y + kFont / 3) +
            "\" text-anchor=\"middle\">" + escape(node_name(n, stems_, indicators())) + "</text>");
  }
  for (char var : {'y', 'x'}) {
    if (!means[var == 'x']) continue;
    const Point t = g.triangle(var);
    const double f = var == 'y' ? 1 : -1;
    svg.add("<path class=\"constant\" d=\"M " + number(t.x) + " " + number(t.y + f * 14) + " L " +
            number(t.x - 14) + " " + number(t.y - f * 10) + " L " + number(t.x + 14) + " " +
            number(t.y - f * 10) + " Z\" fill=\"white\" stroke=\"black\"/>");
    svg.add("<text class=\"name\" x=\"" + number(t.x) + "\" y=\"" + number(t.y - f * 1 + 4) +
            "\" text-anchor=\"middle\">1</text>");
  }
  for (const Path* p : drawn) {
    if (p->kind == Path::kCovariance && is_factor(p->from) && is_factor(p->to)) {
      draw_factor_covariance(g, *p, &namer, &svg);
    } else {
      draw_path(g, *p, &namer, &svg);
    }
  }

  draw_covariates(g, regressions, covariates(), &namer, &svg);

  // Hidden occasions: the chain of levels goes on through the ellipsis.
  std::vector<std::string>& notes = drawn_out.notes;
  if (g.ellipsis() >= 0) {
    const double ex = g.x_of_column(g.ellipsis());
    for (char var : bivariate ? std::string("yx") : std::string("y")) {
      for (char role : {'l', 'o'}) {
        svg.add("<text class=\"ellipsis\" x=\"" + number(ex) + "\" y=\"" +
                number(g.row(role, var) + kFont / 3) + "\" text-anchor=\"middle\">…</text>");
      }
      const double y = g.row('l', var);
      svg.add("<path class=\"elision\" d=\"" +
              line_d({ex - g.column_width() + kRadius, y}, {ex - 14, y}) + " " +
              line_d({ex + 14, y}, {ex + g.column_width() - kRadius, y}).replace(0, 1, "M") +
              "\" fill=\"none\" stroke=\"black\" stroke-dasharray=\"4 4\"/>");
    }
    // With phantoms the columns are levels, a unit of time each, rather than occasions.
    const bool by_level = std::any_of(paths_.begin(), paths_.end(), [](const Path& p) {
      return p.from.level != 0 || p.to.level != 0;
    });
    notes.push_back((by_level ? "Levels 4 to " : "Occasions 4 to ") + std::to_string(g.last() - 2) +
                    " are not drawn; their paths repeat those drawn.");
  }
  if (phantoms)
    notes.push_back(
        "Dashed circles are phantom levels: no occasion measures them, and change "
        "goes through them a unit of time at a time.");

  if (indicators() > 1) {
    const std::string last(1, static_cast<char>('a' + indicators() - 1));
    notes.push_back("Each level has " + std::to_string(indicators()) + " indicators, a to " + last +
                    ": the first is drawn (loading 1, intercept 0); the others' paths are not.");
  }
  if (!groups().empty()) {
    std::vector<std::string> named;
    for (const auto& [code, name] : groups()) named.push_back(name + " (" + code + ")");
    notes.push_back("Fitted in groups by " + group_column() + ": " + in_words(named) +
                    (values ? "; each group's values are drawn under its name."
                            : "; a parameter free in each group is drawn with its label in " +
                                  groups().front().second + "."));
  }
  for (const Meaning& m : namer.legend()) drawn_out.legend.push_back(m.symbol + ": " + m.text);
  drawn_out.last = g.last();
  return drawn_out;
}

std::string DiagramReader::svg(bool with_legend) const {
  const Drawn drawn = draw(nullptr, 0);
  const Svg& svg = drawn.svg;

  // The legend, if wanted, goes below the drawing; the canvas ends a margin past both.
  std::string legend;
  double y = svg.bottom() + 10, width = svg.right();
  auto legend_line = [&](const char* kind, const std::string& text) {
    legend += "  <text class=\"" + std::string(kind) + "\" x=\"20\" y=\"" + number(y += 18) +
              "\">" + escape(text) + "</text>\n";
    width = std::max(width, 20 + text_width(text));
  };
  if (with_legend) {
    for (const std::string& line : drawn.legend) legend_line("legend", line);
    for (const std::string& note : drawn.notes) legend_line("note", note);
  }
  width += kMargin;
  const double height = (with_legend ? y + 6 : svg.bottom()) + kMargin;

  const std::string model = drawn.bivariate ? "bivariate" : "univariate";
  const std::string occasions = std::to_string(drawn.last);
  return svg_document(width, height,
                      "Path diagram of the " + model + " latent difference score model, " +
                          occasions + " occasions",
                      "Observed variables are squares, latent variables circles. One-headed "
                      "arrows are loadings and regressions, two-headed arrows variances and "
                      "covariances. Fixed values are printed; free parameters are named, with "
                      "their equality labels in parentheses.",
                      svg.body() + legend);
}

std::string DiagramReader::svg(const std::vector<DiagramValues>& drawings,
                               const std::string& note) const {
  // Each drawing under its title, moved down below the one before, all of one layout: room for
  // the widest value of any.
  double widest = 0;
  for (const DiagramValues& values : drawings)
    for (const auto& [statement, text] : values.by_statement)
      widest = std::max(widest, text_width(text));
  std::string body;
  double top = 0, width = 0;
  Drawn drawn;
  for (const DiagramValues& values : drawings) {
    drawn = draw(&values, widest);
    if (!values.title.empty()) {
      body += "  <text class=\"heading\" x=\"20\" y=\"" + number(top + 24) +
              "\" font-weight=\"bold\">" + escape(values.title) + "</text>\n";
      width = std::max(width, 20 + text_width(values.title));
      top += 30;
    }
    body +=
        "  <g transform=\"translate(0 " + number(top) + ")\">\n" + drawn.svg.body() + "  </g>\n";
    top += drawn.svg.bottom();
    width = std::max(width, drawn.svg.right());
  }
  // The notes of the drawing (each group's are the same), then what the values are.
  double y = top + 10;
  std::vector<std::string> lines = drawn.notes;
  lines.push_back(note);
  for (const std::string& line : lines) {
    body += "  <text class=\"note\" x=\"20\" y=\"" + number(y += 18) + "\">" + escape(line) +
            "</text>\n";
    width = std::max(width, 20 + text_width(line));
  }
  const std::string model = drawn.bivariate ? "bivariate" : "univariate";
  return svg_document(width + kMargin, y + 6 + kMargin,
                      "Path diagram of the " + model + " latent difference score model, " +
                          std::to_string(drawn.last) + " occasions, with the fit's estimates",
                      "Observed variables are squares, latent variables circles. One-headed "
                      "arrows are loadings and regressions, two-headed arrows variances and "
                      "covariances. Fixed values are printed as fixed; each free parameter's "
                      "estimate is printed on its path, its stars saying how significant it is.",
                      body);
}

std::string path_diagram(std::string_view script, std::vector<std::string>* unknown, bool legend) {
  DiagramReader reader;
  reader.text(script);
  reader.end();
  if (unknown) unknown->insert(unknown->end(), reader.unknown().begin(), reader.unknown().end());
  return reader.svg(legend);
}

}  // namespace ldsgen
