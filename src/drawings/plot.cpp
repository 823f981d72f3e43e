#include "plot.h"

#include <algorithm>
#include <cmath>

#include "numbers.h"

namespace ldsgen {

Axis axis(double lo, double hi, bool whole) {
  // A range of nothing but rounding (levels that stay where they are) gets room around them.
  const double size = std::max({1.0, std::fabs(lo), std::fabs(hi)});
  if (!(hi - lo > size * 1e-9)) {
    const double pad = std::max(std::fabs(lo), std::fabs(hi)) < 1e-9 ? 1 : size * 0.1;
    lo -= pad;
    hi += pad;
  }
  const double rough = (hi - lo) / 5, unit = power_of_ten(decimal_exponent(rough));
  double step = unit * (rough / unit < 1.5   ? 1
                        : rough / unit < 3.5 ? 2
                        : rough / unit < 7.5 ? 5
                                             : 10);
  if (whole) step = std::max(1.0, std::round(step));
  // The occasions' axis starts at the first occasion, not at the round number before it.
  return {whole ? lo : std::floor(lo / step) * step, std::ceil(hi / step) * step, step};
}

// The ticks of an axis: its start, then every multiple of its step. The multiples are counted
// as whole numbers: far from zero (levels near 1e7), a value divided by the step rounds below
// its multiple, and the next one found from it was itself again.
std::vector<double> ticks(const Axis& a) {
  std::vector<double> at = {a.lo};
  for (double k = std::floor(a.lo / a.step + 0.5); k * a.step <= a.hi + a.step / 2; ++k)
    if (k * a.step > a.lo + a.step / 1e6) at.push_back(k * a.step);
  return at;
}

Point Plot::at(double vx, double vy) const {
  return {o_.x + (vx - x_.lo) / (x_.hi - x_.lo) * kPlotWidth,
          o_.y + kPlotHeight - (vy - y_.lo) / (y_.hi - y_.lo) * kPlotHeight};
}

void Plot::frame(const std::string& title, const std::string& x_name, const std::string& y_name) {
  svg_->add("<rect class=\"frame\" x=\"" + number(o_.x) + "\" y=\"" + number(o_.y) + "\" width=\"" +
            number(kPlotWidth) + "\" height=\"" + number(kPlotHeight) +
            "\" fill=\"none\" stroke=\"black\"/>");
  svg_->extend({o_.x + kPlotWidth, o_.y + kPlotHeight});
  svg_->label({o_.x + kPlotWidth / 2, o_.y - 12}, title, "title");
  for (double v : ticks(x_)) {
    const Point p = at(v, y_.lo);
    svg_->add("<path class=\"tick\" d=\"" + line_d(p, {p.x, p.y + 5}) + "\" stroke=\"black\"/>");
    svg_->label({p.x, p.y + 18}, significant(std::fabs(v) < x_.step / 1e6 ? 0 : v), "tick");
  }
  for (double v : ticks(y_)) {
    const Point p = at(x_.lo, v);
    svg_->add("<path class=\"tick\" d=\"" + line_d({p.x - 5, p.y}, p) + "\" stroke=\"black\"/>");
    svg_->label({p.x - 8, p.y + kFont / 3}, significant(std::fabs(v) < y_.step / 1e6 ? 0 : v),
                "tick", "end");
  }
  svg_->label({o_.x + kPlotWidth / 2, o_.y + kPlotHeight + 38}, x_name, "axis");
  svg_->add("<text class=\"label axis\" x=\"" + number(o_.x - 62) + "\" y=\"" +
            number(o_.y + kPlotHeight / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 " +
            number(o_.x - 62) + " " + number(o_.y + kPlotHeight / 2) + ")\">" + escape(y_name) +
            "</text>");
}

// The line through the first n points, at most kMostPoints of them, the last always included.
std::string polyline(const Plot& plot, const std::vector<double>& xs, const std::vector<double>& ys,
                     std::size_t n) {
  std::string d;
  const std::size_t step = std::max<std::size_t>(1, (n + kMostPoints - 1) / kMostPoints);
  for (std::size_t i = 0; i < n; i = i + step < n || i + 1 == n ? i + step : n - 1) {
    const Point p = plot.at(xs[i], ys[i]);
    d += (d.empty() ? "M " : " L ") + number(p.x) + " " + number(p.y);
  }
  return d;
}

}  // namespace ldsgen
