/*
 * Draws SVG figures of what a change model's estimates imply. The single-set dynamics_svg passes
 * one trajectory to draw_levels for the plot of expected levels. For two variables it adds below
 * that a grid of arrows of expected change, the nullclines, the equilibrium ring and the mean
 * path. The group overload puts every group on one level plot, a colour each. Both stack legend
 * lines beneath and size the document to fit, and drawable cuts every plot at the first occasion
 * where a level or band passes kLargest.
 */
#include "dynamics_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numbers.h"
#include "plot.h"
#include "svg.h"
#include "words.h"

namespace ldsgen {

namespace {

// ---- The figure ----------------------------------------------------------------------------

// Levels past this size are not drawn: they have left any scale a reader could use.
constexpr double kLargest = 1e12;

// The range of a series' first `n` values, each mean plus `sign` standard deviations.
void widen(double* lo, double* hi, std::size_t n, const std::vector<double>& values,
           double sign = 0, const std::vector<double>* sd = nullptr) {
  // An empty sd is a trajectory without bands: its edges add nothing to the range, and indexing it
  // would read past its end.
  if (sd && sd->empty()) return;
  for (std::size_t i = 0; i < n; ++i) {
    // A NaN sd, kept where an implied variance is negative, makes v NaN; std::min and std::max
    // then leave the bounds as they were, since every comparison with NaN is false.
    const double v = values[i] + (sd ? sign * (*sd)[i] : 0);
    *lo = std::min(*lo, v);
    *hi = std::max(*hi, v);
  }
}

// How many occasions, from the first, have every level and band within kLargest.
std::size_t drawable(const Trajectory& t) {
  // Starts from every occasion of y and lowers n to the first occasion of either variable that
  // fails the test.
  std::size_t n = t.mean[0].size();
  for (std::size_t v = 0; v < 2; ++v) {
    // The bound is re-read on each pass, so once n is lowered this loop ends and x is checked only
    // over the occasions still kept; std::min also covers an x series shorter than y's.
    for (std::size_t i = 0; i < std::min(n, t.mean[v].size()); ++i) {
      // An occasion with no band, or with a NaN sd, is judged by its mean alone.
      const double sd = t.sd[v].empty() || std::isnan(t.sd[v][i]) ? 0 : t.sd[v][i];
      const double m = t.mean[v][i];
      // The negated <= makes a NaN or infinite mean fail too; a mean of -6e11 with sd 5e11 gives
      // 1.1e12 and stops the drawing before that occasion.
      if (!(std::fabs(m) + sd <= kLargest)) n = i;
    }
  }
  return n;
}

// The ends of the line a * x + b * y + c = 0 within the axes' box; fewer than two where it
// misses the box (or is no line).
std::vector<Point> clipped(double a, double b, double c, const Axis& ax, const Axis& ay) {
  std::vector<Point> ends;
  auto keep = [&](double x, double y) {
    // A billionth of each axis' span absorbs rounding in the division, so a crossing computed just
    // outside an edge still counts.
    const double ex = (ax.hi - ax.lo) * 1e-9, ey = (ay.hi - ay.lo) * 1e-9;
    if (x < ax.lo - ex || x > ax.hi + ex || y < ay.lo - ey || y > ay.hi + ey) return;
    // A line through a corner meets two edges at one point, kept once: for x + y - 1 = 0 in the
    // box from 0 to 1, the four tries give (0,1), (1,0), (1,0), (0,1), and two ends remain.
    for (const Point& p : ends)
      if (std::fabs(p.x - x) <= ex && std::fabs(p.y - y) <= ey) return;
    ends.push_back({x, y});
  };
  // Only a line with b != 0 has a y at each x; it is tried at the left and right edges.
  if (b != 0) {
    for (double x : {ax.lo, ax.hi}) keep(x, -(a * x + c) / b);
  }
  // Likewise a line with a != 0 is tried at the bottom and top edges; with both 0 no end is kept.
  if (a != 0) {
    for (double y : {ay.lo, ay.hi}) keep(-(b * y + c) / a, y);
  }
  return ends;
}

// Wraps a text into lines of at most `width` characters, at blanks.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find(' ', begin);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(begin, end - begin);
    // A word moves to a new line only when the current one has something on it, so a word longer
    // than width stands alone, unbroken.
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    lines.back() += (lines.back().empty() ? "" : " ") + word;
    begin = end + 1;
  }
  return lines;
}

// One set of lines on the plot of levels: the model's trajectory, or a group's.
struct Lines {
  // Not owned: the trajectory must outlive the call that draws it. Index 0 is y and 1 is x, here
  // as in line and fill.
  const Trajectory* t;
  std::string name;     // after the variable's at the line's end: "y girls"; empty without groups
  const char* line[2];  // the colours of y's and x's lines
  const char* fill[2];  // and of their bands
};

// The plot of the expected levels over the first n occasions: each set's bands, then its lines,
// named at their ends.
void draw_levels(Svg* svg, const Model& m, const std::vector<Lines>& sets, std::size_t n) {
  const std::size_t variables = m.kind == ModelKind::Bivariate ? 2 : 1;
  std::vector<double> occasions(n);
  for (std::size_t i = 0; i < n; ++i) occasions[i] = static_cast<double>(i + 1);
  double lo = HUGE_VAL, hi = -HUGE_VAL;
  for (const Lines& set : sets)
    for (std::size_t v = 0; v < variables; ++v)
      for (double sign : {-1.0, 0.0, 1.0})
        widen(&lo, &hi, n, set.t->mean[v], sign, sign == 0 ? nullptr : &set.t->sd[v]);
  // When nothing widened the range (no occasions, or none with values), both ends become 0 rather
  // than the infinities.
  if (lo > hi) lo = hi = 0;
  // The occasion axis spans at least 1 to 2, so one occasion does not give an axis of zero width.
  Plot levels(svg, {kLeft, 50}, axis(1, static_cast<double>(std::max<std::size_t>(n, 2)), true),
              axis(lo, hi));
  levels.frame("Expected level over the occasions", "Occasion", "Expected level");
  // Every band first, so that none covers another's line.
  for (const Lines& set : sets) {
    const Trajectory& t = *set.t;
    for (std::size_t v = 0; v < variables && n > 0; ++v) {
      const char* kind = v == 0 ? "y" : "x";
      if (t.sd[v].empty()) continue;
      // Along the upper edge and back along the lower one, for each run of occasions whose
      // implied variance is not negative.
      std::string d;
      // a skips past NaN sds, b runs to the next NaN, and each run becomes one closed polygon; for
      // sd of 1, 2, NaN, 1.5 and n of 4, the runs are occasions 1 to 2 and occasion 4.
      for (std::size_t a = 0, b; a < n; a = b) {
        while (a < n && std::isnan(t.sd[v][a])) ++a;
        for (b = a; b < n && !std::isnan(t.sd[v][b]);) ++b;
        if (a == b) continue;
        std::vector<double> xs, ys;
        for (std::size_t i = a; i < b; ++i) {
          xs.push_back(occasions[i]);
          ys.push_back(t.mean[v][i] + t.sd[v][i]);
        }
        // Counts down from b - 1 to a; testing i-- > a avoids wrapping below zero when a is 0.
        for (std::size_t i = b; i-- > a;) {
          xs.push_back(occasions[i]);
          ys.push_back(t.mean[v][i] - t.sd[v][i]);
        }
        d += (d.empty() ? "" : " ") + polyline(levels, xs, ys, xs.size()) + " Z";
      }
      if (!d.empty()) {
        // Where several sets' bands overlap, each is paler: 0.25 against 0.45 for one set.
        svg->add("<path class=\"band " + std::string(kind) + "\" d=\"" + d + "\" fill=\"" +
                 set.fill[v] + "\" fill-opacity=\"" + (sets.size() > 1 ? "0.25" : "0.45") +
                 "\" stroke=\"none\"/>");
      }
    }
  }
  if (n == 0) return;
  // Where each line's name goes, right of its last point.
  std::vector<double> ends;
  std::vector<std::string> names;
  for (const Lines& set : sets) {
    for (std::size_t v = 0; v < variables; ++v) {
      const char* kind = v == 0 ? "y" : "x";
      svg->add("<path class=\"mean " + std::string(kind) + "\" d=\"" +
               polyline(levels, occasions, set.t->mean[v], n) + "\" fill=\"none\" stroke=\"" +
               set.line[v] + "\" stroke-width=\"2\"" + (v == 0 ? "" : " stroke-dasharray=\"6 4\"") +
               "/>");
      // ends holds each name's screen y, taken from its line's last point; names keeps the same
      // order.
      ends.push_back(levels.at(occasions[n - 1], set.t->mean[v][n - 1]).y);
      names.push_back((v == 0 ? m.y_name : m.x_name) + (set.name.empty() ? "" : " " + set.name));
    }
  }
  const double gap = kFont + 2;
  // Two names closer than gap are set gap apart about their midpoint: ends of 100 and 104 become
  // 102 - gap / 2 and 102 + gap / 2, the upper one staying upper.
  if (ends.size() == 2 && std::fabs(ends[0] - ends[1]) < gap) {
    // Two names that would overlap are moved apart, each half the way.
    const double mid = (ends[0] + ends[1]) / 2, half = gap / 2;
    ends[0] = ends[0] <= ends[1] ? mid - half : mid + half;
    // ends[0] has already moved, so its side of mid decides the side of ends[1]; equal ends put
    // the first name above.
    ends[1] = ends[0] < mid ? mid + half : mid - half;
  } else if (ends.size() > 2) {
    // More are laid from the top down, each at least a line below the one above.
    std::vector<std::size_t> order(ends.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    // Sorted from the top of the picture, where screen y is least; each name then moves only down,
    // to at least gap below the one above it.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return ends[a] < ends[b]; });
    for (std::size_t k = 1; k < order.size(); ++k)
      ends[order[k]] = std::max(ends[order[k]], ends[order[k - 1]] + gap);
  }
  const double right = levels.at(occasions[n - 1], 0).x + 8;
  for (std::size_t k = 0; k < ends.size(); ++k)
    svg->label({right, ends[k] + kFont / 3}, names[k], "end-name", "start");
}

}  // namespace

std::string dynamics_svg(const Model& m, const Estimates& e, const Trajectory& t) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  // n is how many occasions are drawn and all how many the trajectory has; they differ once a
  // level or band passes kLargest.
  const std::size_t n = drawable(t), all = t.mean[0].size();
  const std::string names = bivariate ? m.y_name + " and " + m.x_name : m.y_name;
  Svg svg;
  std::vector<double> occasions(n);
  for (std::size_t i = 0; i < n; ++i) occasions[i] = static_cast<double>(i + 1);

  // One set with no group name, so the end names are the variables' own; y's lines are blue and
  // x's brown, the colours the legend names for the nullclines.
  draw_levels(&svg, m, {{&t, "", {"#1f4e79", "#8a4000"}, {"#9bbbd9", "#e3b58f"}}}, n);

  std::vector<std::string> legend = {m.y_name + ": the expected level of " + m.y_name +
                                     " (solid line)"};
  if (bivariate)
    legend.push_back(m.x_name + ": the expected level of " + m.x_name + " (dashed line)");
  const bool any_band = !t.sd[0].empty() || (bivariate && !t.sd[1].empty());
  legend.push_back(any_band ? "Shaded: plus and minus one implied standard deviation of the level"
                            : "No bands: the variances of the initial levels and slopes are not "
                              "known");

  double bottom = 50 + kPlotHeight + 50;
  if (bivariate) {
    // The field of expected changes from each point, the slopes at their means, and the mean
    // path over it.
    double xlo = HUGE_VAL, xhi = -HUGE_VAL, ylo = HUGE_VAL, yhi = -HUGE_VAL;
    for (double sign : {-1.0, 0.0, 1.0}) {
      widen(&xlo, &xhi, n, t.mean[1], sign, sign == 0 ? nullptr : &t.sd[1]);
      widen(&ylo, &yhi, n, t.mean[0], sign, sign == 0 ? nullptr : &t.sd[0]);
    }
    if (xlo > xhi) xlo = xhi = 0;
    if (ylo > yhi) ylo = yhi = 0;
    // A tenth of each range, at least 0.5, is added on both sides, so a flat trajectory still gets
    // a box; x from 2 to 8 gives a pad of 0.6.
    const double xpad = std::max((xhi - xlo) * 0.1, 0.5), ypad = std::max((yhi - ylo) * 0.1, 0.5);
    const Axis ax = axis(xlo - xpad, xhi + xpad), ay = axis(ylo - ypad, yhi + ypad);
    const double top = bottom + 40;
    Plot field(&svg, {kLeft, top}, ax, ay);
    field.frame("Expected change from each point (vector field)", "Level of " + m.x_name,
                "Level of " + m.y_name);
    const System b = system_of(m, e);
    constexpr int kCells = 12;
    const double cw = kPlotWidth / kCells, ch = kPlotHeight / kCells;
    std::vector<std::pair<Point, Point>> arrows;
    double longest = 0;
    for (int i = 0; i < kCells; ++i) {
      for (int j = 0; j < kCells; ++j) {
        const double vx = ax.lo + (i + 0.5) * (ax.hi - ax.lo) / kCells;
        const double vy = ay.lo + (j + 0.5) * (ay.hi - ay.lo) / kCells;
        const double dx = b.sx + b.bx * vx + b.gx * vy, dy = b.sy + b.by * vy + b.gy * vx;
        const Point from = field.at(vx, vy), to = field.at(vx + dx, vy + dy);
        const Point d = {to.x - from.x, to.y - from.y};
        // longest is measured in cells: the largest share of a cell's width or height that any
        // arrow spans on screen.
        longest = std::max({longest, std::fabs(d.x) / cw, std::fabs(d.y) / ch});
        arrows.push_back({from, d});
      }
    }
    // The nullclines, where one variable's expected change is 0, and where they cross.
    const struct {
      double a, b, c;  // a * x + b * y + c = 0
      const char* kind;
      const char* colour;
    } nullclines[] = {{b.bx, b.gx, b.sx, "x", "#8a4000"}, {b.gy, b.by, b.sy, "y", "#1f4e79"}};
    for (const auto& l : nullclines) {
      const std::vector<Point> ends = clipped(l.a, l.b, l.c, ax, ay);
      // Fewer than two ends: the nullcline misses the box, or both its coefficients are 0.
      if (ends.size() < 2) continue;
      svg.add("<path class=\"nullcline " + std::string(l.kind) + "\" d=\"" +
              line_d(field.at(ends[0].x, ends[0].y), field.at(ends[1].x, ends[1].y)) +
              "\" fill=\"none\" stroke=\"" + l.colour +
              "\" stroke-width=\"1.2\" "
              "stroke-dasharray=\"2 3\"/>");
    }
    // A zero determinant leaves no single crossing, and ex and ey are then not computed.
    const double ex = b.det() != 0 ? b.ex() : 0, ey = b.det() != 0 ? b.ey() : 0;
    const bool equilibrium =
        b.det() != 0 && ex >= ax.lo && ex <= ax.hi && ey >= ay.lo && ey <= ay.hi;
    // Each arrow's head in proportion to it, so that a short arrow is not all head; a point
    // of almost no change is a dot.
    const double k = longest > 0 ? 0.8 / longest : 0;
    bool still = false;
    for (const auto& [from, d] : arrows) {
      const double length = std::hypot(d.x * k, d.y * k);
      if (length < 3) {
        svg.add("<circle class=\"still\" cx=\"" + number(from.x) + "\" cy=\"" + number(from.y) +
                "\" r=\"1.2\" fill=\"#666\"/>");
        still = true;
        continue;
      }
      const Point a = {from.x - d.x * k / 2, from.y - d.y * k / 2};
      const Point b = {a.x + d.x * k, a.y + d.y * k};
      // The head is 0.35 of the arrow and at most 6 long; ux and uy give the arrow's direction as
      // a unit vector.
      const double head = std::min(0.35 * length, 6.0), ux = d.x * k / length,
                   uy = d.y * k / length;
      const Point base = {b.x - ux * head, b.y - uy * head};
      svg.add("<path class=\"field\" d=\"" + line_d(a, base) +
              "\" fill=\"none\" stroke=\"#666\" stroke-width=\"0.7\"/>");
      // A triangle from the tip to two corners at 0.45 of the head's length on either side of the
      // shaft's end, along the perpendicular (-uy, ux).
      svg.add("<path class=\"field head\" d=\"M " + number(b.x) + " " + number(b.y) + " L " +
              number(base.x - uy * head * 0.45) + " " + number(base.y + ux * head * 0.45) + " L " +
              number(base.x + uy * head * 0.45) + " " + number(base.y - ux * head * 0.45) +
              " Z\" fill=\"#666\" stroke=\"none\"/>");
    }
    if (equilibrium) {
      const Point at = field.at(ex, ey);
      svg.add("<circle class=\"equilibrium\" cx=\"" + number(at.x) + "\" cy=\"" + number(at.y) +
              "\" r=\"5\" fill=\"none\" stroke=\"black\" stroke-width=\"1.5\"/>");
    }
    if (n > 0) {
      svg.add("<path class=\"mean path\" d=\"" + polyline(field, t.mean[1], t.mean[0], n) +
              "\" fill=\"none\" stroke=\"#1f4e79\" stroke-width=\"2\"/>");
      const Point start = field.at(t.mean[1][0], t.mean[0][0]);
      svg.add("<circle class=\"start\" cx=\"" + number(start.x) + "\" cy=\"" + number(start.y) +
              "\" r=\"4\" fill=\"#1f4e79\"/>");
    }
    legend.push_back("Arrows: the expected change of (" + m.x_name + ", " + m.y_name +
                     ") from each point, the slopes at their means, scaled to fit");
    legend.push_back("Line over the arrows: the mean path, from the dot at occasion 1");
    if (still) legend.push_back("Small dots: points of almost no change");
    legend.push_back("Dotted lines: where the expected change of " + m.y_name + " (blue) or of " +
                     m.x_name + " (brown) is 0" +
                     (equilibrium ? "; the ring, where they cross: the equilibrium" : ""));
    bottom = top + kPlotHeight + 50;
  }
  if (n < all) {
    legend.push_back("Occasions after " + std::to_string(n) +
                     " are not drawn: the levels grow past 10^12 there (the table has them)");
  }
  for (const std::string& line : wrap(regime(m, e), 90)) legend.push_back(line);

  std::string text;
  double y = bottom;
  double width = kLeft + kPlotWidth;
  for (const std::string& line : legend) {
    text += "  <text class=\"legend\" x=\"20\" y=\"" + number(y += 18) + "\">" + escape(line) +
            "</text>\n";
    width = std::max(width, 20 + text_width(line));
  }
  width += 20;
  const double height = y + 20;
  const std::string count = std::to_string(all) + " occasions";
  return svg_document(
      width, height, "Expected change of " + names + " over " + count,
      bivariate ? "Above: the expected levels of both variables over the occasions, with bands of "
                  "one implied standard deviation where known. Below: arrows for the expected "
                  "change from each point, and the mean path over them."
                : "The expected level over the occasions, with a band of one implied standard "
                  "deviation where known.",
      svg.body() + text);
}

std::string dynamics_svg(const Model& m, const std::vector<GroupDynamics>& groups) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  // A colour for each group, its band lighter; more groups than colours take them again.
  static const char* const kLines[] = {"#1f4e79", "#8a4000", "#2e7d32", "#6a1b9a", "#555555"};
  static const char* const kFills[] = {"#9bbbd9", "#e3b58f", "#a5d6a7", "#ce93d8", "#bbbbbb"};
  static const char* const kColours[] = {"blue", "brown", "green", "purple", "grey"};
  std::vector<Lines> sets;
  // n takes the least drawable count over the groups, so all are drawn over the same occasions;
  // all is the last group's occasion count.
  std::size_t n = SIZE_MAX, all = 0;
  std::vector<std::string> legend;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // Colours repeat after five groups: the sixth takes the first group's colour.
    const std::size_t c = g % 5;
    // A group's y and x share its colour; draw_levels dashes x's line.
    sets.push_back({groups[g].t, groups[g].name, {kLines[c], kLines[c]}, {kFills[c], kFills[c]}});
    n = std::min(n, drawable(*groups[g].t));
    all = groups[g].t->mean[0].size();
    legend.push_back(groups[g].name + ": the " + kColours[c] + " lines");
  }
  Svg svg;
  draw_levels(&svg, m, sets, n);
  legend.push_back(bivariate ? "Solid lines: the expected level of " + m.y_name +
                                   "; dashed lines: of " + m.x_name
                             : "Lines: the expected level of " + m.y_name);
  const bool any_band = std::any_of(groups.begin(), groups.end(), [](const GroupDynamics& g) {
    return !g.t->sd[0].empty() || !g.t->sd[1].empty();
  });
  legend.push_back(any_band ? "Shaded: plus and minus one implied standard deviation of the level"
                            : "No bands: the variances of the initial levels and slopes are not "
                              "known");
  if (n < all) {
    legend.push_back("Occasions after " + std::to_string(n) +
                     " are not drawn: the levels grow past 10^12 there (the table has them)");
  }
  for (const GroupDynamics& g : groups)
    for (const std::string& line : wrap(g.name + ": " + regime(m, *g.values), 90))
      legend.push_back(line);
  std::string text;
  double y = 50 + kPlotHeight + 50, width = kLeft + kPlotWidth + 80;
  for (const std::string& line : legend) {
    text += "  <text class=\"legend\" x=\"20\" y=\"" + number(y += 18) + "\">" + escape(line) +
            "</text>\n";
    width = std::max(width, 20 + text_width(line));
  }
  std::vector<std::string> names;
  for (const GroupDynamics& g : groups) names.push_back(g.name);
  const std::string variables = bivariate ? m.y_name + " and " + m.x_name : m.y_name;
  return svg_document(width + 20, y + 20,
                      "Expected change of " + variables + " in " + in_words(names) + " over " +
                          std::to_string(all) + " occasions",
                      "The expected levels of each group over the occasions, a colour a group, "
                      "with bands of one implied standard deviation where known.",
                      svg.body() + text);
}

GroupsDrawn draw_groups(const Model& m, const std::vector<GroupResults>& groups,
                        std::int64_t occasions, bool figure) {
  // each holds the trajectories, and table and lines point into it, so it must not grow once the
  // loop below takes its addresses.
  std::vector<Trajectory> each;
  for (const GroupResults& g : groups) each.push_back(trajectory(m, g.values, occasions));
  std::vector<GroupTrajectory> table;
  std::vector<GroupDynamics> lines;
  for (std::size_t k = 0; k < each.size(); ++k) {
    const std::string name = lower_case(groups[k].name);
    table.push_back({name, &each[k]});
    lines.push_back({name, &groups[k].values, &each[k]});
  }
  return {trajectory_csv(m, table), figure ? dynamics_svg(m, lines) : ""};
}

std::string fitted_dynamics_svg(const Model& m, const std::vector<Estimates>& each,
                                std::int64_t levels) {
  // With no groups, the first estimates alone give the single figure, with its vector field for
  // two variables; each must not be empty.
  if (m.groups.empty()) return dynamics_svg(m, each.front(), trajectory(m, each.front(), levels));
  std::vector<GroupResults> groups;
  // Each set of estimates is named by the model's group at the same index, so each has no more
  // entries than the model has groups.
  for (std::size_t g = 0; g < each.size(); ++g) groups.push_back({m.groups[g].name, each[g], {}});
  return draw_groups(m, groups, levels, true).svg;
}

}  // namespace ldsgen
