/*
 * Writes SVG text by hand. number() turns coordinates into at most one decimal, and escape() and
 * text_width() prepare labels. Svg gathers element lines in body_ while keeping right_ and
 * bottom_, the furthest any label or path reaches. label() and arrow() widen that extent before
 * adding their element, arrow() by reading the coordinates back out of the path data.
 * svg_document() wraps a finished body in the header, markers and background, and is_ldsgen_svg()
 * recognises that header together with one of four titles.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>

namespace ldsgen {

namespace {

// Every drawing begins so; the guard knows a drawing of ldsgen's by it.
constexpr char kSvgHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"";

// The width assumed for each character at kFont; text_width() multiplies the character count by
// it.
constexpr double kCharWidth = 7.2;

}  // namespace

// Written by hand rather than with printf, which would double the web page's core.
std::string number(double v) {
  // Rounding to tenths first, half away from zero: -3.25 gives -32.5, then -33, written "-3.3".
  // -0.04 rounds to 0 tenths and so gets no minus sign.
  const long long tenths = std::llround(v * 10);
  // The magnitude is split into whole and tenths, so the sign is written once in front.
  const unsigned long long whole = static_cast<unsigned long long>(tenths < 0 ? -tenths : tenths);
  std::string s = (tenths < 0 ? "-" : "") + std::to_string(whole / 10);
  // The tenth is written only when non-zero, so 120 tenths gives "12".
  if (whole % 10 != 0) (s += '.') += static_cast<char>('0' + whole % 10);
  return s;
}

// Replaces the four characters special in XML text and attribute values; every other byte,
// multibyte ones included, passes through unchanged.
std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else
      out += c;
  }
  return out;
}

double text_width(const std::string& text) {
  double chars = 0;
  // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so the two bytes of "γ" count as
  // one character.
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars * kCharWidth;
}

std::string line_d(Point a, Point b) {
  return "M " + number(a.x) + " " + number(a.y) + " L " + number(b.x) + " " + number(b.y);
}

void Svg::extend(Point p) {
  // The extent only grows from 0, so negative coordinates never reduce it.
  right_ = std::max(right_, p.x);
  bottom_ = std::max(bottom_, p.y);
}

void Svg::label(Point p, const std::string& text, const char* kind, const char* anchor) {
  const double w = text_width(text);
  // 'm' centres the text on p.x, 'e' ends it there, and any other anchor starts it there. The
  // extent takes the right end, e.g. exactly 100 for an end anchor at x = 100, and 3 px below the
  // baseline.
  const double left = anchor[0] == 'm' ? p.x - w / 2 : anchor[0] == 'e' ? p.x - w : p.x;
  extend({left + w, p.y + 3});
  add("<text class=\"label " + std::string(kind) + "\" x=\"" + number(p.x) + "\" y=\"" +
      number(p.y) + "\" text-anchor=\"" + anchor + "\">" + escape(text) + "</text>");
}

void Svg::arrow(const std::string& d, bool two_headed, const char* kind) {
  extend_d(d);
  add("<path class=\"" + std::string(two_headed ? "two-headed " : "one-headed ") + kind +
      "\" d=\"" + d + "\" fill=\"none\" stroke=\"black\"" +
      (two_headed ? " marker-start=\"url(#tail)\"" : "") + " marker-end=\"url(#head)\"/>");
}

void Svg::extend_d(const std::string& d) {
  // xy holds an x until its y is read; k counts how many of the pair are held.
  double xy[2];
  int k = 0;
  for (std::size_t i = 0; i < d.size();) {
    // A number starts at a digit or a minus sign; command letters and spaces are skipped.
    const bool minus = d[i] == '-';
    if (!minus && (d[i] < '0' || d[i] > '9')) {
      ++i;
      continue;
    }
    // scale stays 0 through the whole part. After the point, each digit counts a tenth of the one
    // before, so "10.5" gives 10 + 5 × 0.1.
    double v = 0, scale = 0;
    for (i += minus; i < d.size() && ((d[i] >= '0' && d[i] <= '9') || d[i] == '.'); ++i) {
      if (d[i] == '.') {
        scale = 1;
      } else if (scale == 0) {
        v = v * 10 + (d[i] - '0');
      } else {
        v += (d[i] - '0') * (scale /= 10);
      }
    }
    // Every second number completes a point: "M -5 10.5 L 300.3 40" reaches right to 300.3 and
    // down to 40.
    xy[k++] = minus ? -v : v;
    if (k == 2) {
      extend({xy[0], xy[1]});
      k = 0;
    }
  }
}

std::string svg_document(double width, double height, const std::string& title,
                         const std::string& description, const std::string& body) {
  // kSvgHead ends inside the width attribute, so the width follows it directly. The head marker's
  // refX of 10 puts its tip at the path's end, and the tail's refX of 0 puts its tip at the start.
  // The background comes before the body, so it is painted beneath it.
  return kSvgHead + number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " +
         number(width) + " " + number(height) + "\" font-family=\"sans-serif\" font-size=\"" +
         number(kFont) + "\">\n" + "  <title>" + escape(title) + "</title>\n  <desc>" +
         escape(description) +
         "</desc>\n"
         "  <defs>\n"
         "    <marker id=\"head\" viewBox=\"0 0 10 10\" refX=\"10\" refY=\"5\" markerWidth=\"8\" "
         "markerHeight=\"8\" orient=\"auto\">\n"
         "      <path d=\"M 0 0 L 10 5 L 0 10 Z\" fill=\"black\"/>\n"
         "    </marker>\n"
         "    <marker id=\"tail\" viewBox=\"0 0 10 10\" refX=\"0\" refY=\"5\" markerWidth=\"8\" "
         "markerHeight=\"8\" orient=\"auto\">\n"
         "      <path d=\"M 10 0 L 0 5 L 10 10 Z\" fill=\"black\"/>\n"
         "    </marker>\n"
         "  </defs>\n"
         "  <rect class=\"background\" x=\"0\" y=\"0\" width=\"" +
         number(width) + "\" height=\"" + number(height) + "\" fill=\"white\"/>\n" + body +
         "</svg>\n";
}

bool is_ldsgen_svg(std::string_view start) {
  // An empty start counts as a drawing of ldsgen's. Otherwise it must begin with kSvgHead exactly
  // and contain one of the title openings within the bytes given.
  if (start.empty()) return true;
  if (start.rfind(kSvgHead, 0) != 0) return false;
  for (const char* title : {"<title>Path diagram of the ", "<title>Expected change ",
                            "<title>Power over the ", "<title>Comparison of "})
    if (start.find(title) != std::string_view::npos) return true;
  return false;
}

}  // namespace ldsgen
