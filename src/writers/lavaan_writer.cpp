#include "lavaan_writer.h"

#include <algorithm>

#include "final_pairs.h"
#include "model.h"
#include "parameters.h"
#include "piece_writer.h"

namespace ldsgen {

bool is_ldsgen_lavaan(std::string_view start) {
  return start.empty() || start.rfind(kLavaanHead, 0) == 0;
}

namespace {

// The length of the UTF-8 character at the start of `text`, 0 when it starts with no character
// (a stray byte, one cut short, an overlong form, a surrogate or a code point past U+10FFFF);
// its code point in `code`.
std::size_t utf8_character(std::string_view text, char32_t* code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(0);
  std::size_t length = first < 0x80    ? 1
                       : first >= 0xF0 ? 4
                       : first >= 0xE0 ? 3
                       : first >= 0xC0 ? 2
                                       : 0;
  if (length == 0 || length > text.size() || first > 0xF4) return 0;
  char32_t c = length == 1 ? first : first & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return length;
}

void append_hex(std::string* to, unsigned value, int digits = 0) {
  char buf[8];
  int n = 0;
  do {
    buf[n++] = "0123456789abcdef"[value % 16];
    value /= 16;
  } while (value > 0 || n < digits);
  while (n > 0) to->push_back(buf[--n]);
}

}  // namespace

std::vector<std::string> r_strings(std::string_view name, std::size_t width) {
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  std::vector<std::string> pieces(1, "\"");
  bool bytes_literal = false;  // whether the literal being written holds \x escapes
  for (std::size_t i = 0; i < name.size();) {
    // Only ASCII is written, so that no locale's multi-byte characters can swallow a quote or a
    // backslash: a character as \u{...}, a byte that is no UTF-8 as \x.. in a literal of its
    // own, as R takes no literal with both kinds of escape.
    char32_t code = 0;
    const std::size_t length = utf8_character(name.substr(i), &code);
    std::string piece;
    if (length == 0) {
      piece = "\\x";
      append_hex(&piece, static_cast<unsigned char>(name[i]), 2);
    } else if (code == '\\' || code == '"') {
      piece = {'\\', static_cast<char>(code)};
    } else if (code >= 0x10000) {
      // R's \u{...} takes 4 hex digits at most, its \U{...} 8.
      piece = "\\U{";
      append_hex(&piece, static_cast<unsigned>(code));
      piece += '}';
    } else if (code < 0x20 || code >= 0x7F) {
      piece = "\\u{";
      append_hex(&piece, static_cast<unsigned>(code));
      piece += '}';
    } else {
      piece = static_cast<char>(code);
    }
    const bool bytes = length == 0;
    const bool started = pieces.back().size() > 1;
    if (started && (bytes != bytes_literal || pieces.back().size() + piece.size() + 1 > width)) {
      pieces.back() += '"';
      pieces.emplace_back("\"");
    }
    bytes_literal = bytes;
    pieces.back() += piece;
    i += length == 0 ? 1 : length;
  }
  pieces.back() += '"';
  return pieces;
}

namespace {

// R's lines are kept within 80 columns.
constexpr std::size_t kWidth = 80;

// "y1", "y2", ... for the columns, wrapped within 80 columns, x's on lines of their own as in
// the Mplus script; or the data file's own columns, in their order. (The lines' widths are
// state: this is never written by a counting writer.)
void write_columns(ScriptWriter& w, const Model& model, std::int64_t n) {
  const bool bivariate = model.kind == ModelKind::Bivariate;
  std::size_t width = 0;  // of the line being written
  // One quoted name, made of its pieces, on the line if it fits.
  auto entry = [&](bool last, const auto&... name) {
    const std::size_t size = (std::size_t{3} + ... + name.size());
    if (width > 0 && width + 1 + size > kWidth) {
      w.line();
      width = 0;
    }
    w.part(width == 0 ? "  \"" : " \"", name..., last ? "\")" : "\",");
    width += (width == 0 ? 2 : 1) + size;
  };
  auto names = [&](std::string_view stem, bool last_variable) {
    if (model.indicators == 1)
      return for_each_occasion(w, 1, n,
                               [&](Index i) { entry(last_variable && i.value() == n, stem, i); });
    // An occasion's indicators together: y1a, y1b, ...
    for_each_occasion(w, 1, n, [&](Index i) {
      for (int k = 0; k < model.indicators; ++k)
        entry(last_variable && i.value() == n && k + 1 == model.indicators, stem, i,
              indicator_letter(model, k));
    });
  };
  w.line("columns <- c(");
  if (!model.columns.empty()) {
    // In lower case, as the model names them: Mplus reads names in any case, R in one.
    for (std::size_t k = 0; k < model.columns.size(); ++k)
      entry(k + 1 == model.columns.size(), std::string_view(lower_case(model.columns[k])));
  } else {
    names(model.y_name, !bivariate);
    if (bivariate) {
      w.line();
      width = 0;
      names(model.x_name, true);
    }
  }
  w.line();
}

// The data read as text and each column made numbers, as Mplus reads them: a value that is no
// number stops the script, naming where it is (a header line would else be fitted as text), and
// a numeric missing-value code is compared as a number (-999.00 is -999). A file with a header
// is read by its names, as the fit reads it: its names in lower case, as the model's are, unless
// --columns names the columns; quotes around values and names, and NA for a missing value, as R
// writes them.
void write_data_reading(ScriptWriter& w, const Model& m, bool header) {
  const bool code = m.missing != "." && m.missing != "*";
  const std::string_view missing = m.missing;
  w.line("text <- gsub(\",\", \" \", readLines(data_file))");
  if (header) {
    w.line("data <- read.table(text = text, header = TRUE, colClasses = \"character\",");
    w.line("                   comment.char = \"\", quote = \"\\\"\", check.names = FALSE,");
    if (code) {
      w.line("                   na.strings = \"NA\"",
             m.columns.empty() ? ")" : ", col.names = columns)");
    } else {
      w.line("                   na.strings = c(\"", missing, "\", \"NA\")",
             m.columns.empty() ? ")" : ", col.names = columns)");
    }
    if (m.columns.empty()) {
      w.line("names(data) <- tolower(names(data))");
      w.line("absent <- setdiff(columns, names(data))");
      w.line("if (length(absent) > 0)");
      w.line("  stop(\"the data file's header line names no column \", absent[1], call. = FALSE)");
    }
    w.line("line <- which(grepl(\"[^[:space:]]\", text))[-1]");
  } else {
    w.line("data <- read.table(text = text, header = FALSE, col.names = columns,");
    w.line("                   colClasses = \"character\", comment.char = \"\", quote = \"\")");
    w.line("line <- which(grepl(\"[^[:space:]]\", text))");
  }
  w.line("for (column in columns) {");
  w.line("  value <- suppressWarnings(as.numeric(data[[column]]))");
  if (code || header) {
    w.line("  bad <- which(is.na(value) & !is.na(data[[column]]))");
  } else {
    w.line("  bad <- which(is.na(value) & !is.na(data[[column]]) & data[[column]] != \"", missing,
           "\")");
  }
  w.line("  if (length(bad) > 0)");
  w.line("    stop(\"line \", line[bad[1]], \" of the data file holds '\",");
  w.line("         data[[column]][bad[1]], \"' in column \", column,");
  if (header) {
    w.line("         \", not a number\", call. = FALSE)");
  } else {
    w.line("         \", not a number: remove any header line\", call. = FALSE)");
  }
  if (code) w.line("  value[which(value == ", missing, ")] <- NA");
  w.line("  data[[column]] <- value");
  w.line("}");
}

// A row's label in R, with a suffix for a residual free at each occasion: one name where one
// value holds in every group (lavaan gives a label to every group), else one for each group,
// c(beta_y_girls, beta_y_boys). An initial level's or slope's row is labelled where the stems
// are chosen, so that lavaan names it as ldsgen's fit does (mean_dep0), and where groups hold it
// equal; the script of y and x leaves them as it always has.
std::string r_label(const Model& m, const Parameter& p, const std::string& suffix = "") {
  const bool equal = !m.groups.empty() && held_equal(m, p);
  const bool stems = m.y_name != "y" || (m.kind == ModelKind::Bivariate && m.x_name != "x");
  if (p.label == 0 && p.from.role != Role::Covariate && !equal && !stems) return "";
  if (m.groups.empty() || equal) return p.r_name + suffix;
  std::string label = "c(";
  for (const Model::Group& g : m.groups)
    label += (label.size() > 2 ? ", " : "") + p.r_name + suffix + "_" + g.name;
  return label + ")";
}

// The groups as Mplus takes them: the cases whose code is one of those given, the groups in
// their order and named.
void write_groups(ScriptWriter& w, const Model& m) {
  if (m.groups.empty()) return;
  std::string codes, names;
  for (const Model::Group& g : m.groups) {
    codes += (codes.empty() ? "" : ", ") + g.code;
    names += (names.empty() ? "\"" : ", \"") + g.name + "\"";
  }
  const std::string column = "data$" + lower_case(m.group_column);
  w.line("# The groups: the cases whose ", lower_case(m.group_column),
         " is one of the codes given, in their order");
  w.line("data <- data[which(", column, " %in% c(", codes, ")), ]");
  w.line(column, " <- factor(", column, ", levels = c(", codes, "),");
  w.line("  labels = c(", names, "))");
}

// A term with a label and, where one was given, its starting value in a term of its own:
// lavaan takes one modifier a term.
void write_labelled(ScriptWriter& w, std::string_view lhs, const Index& i, std::string_view op,
                    std::string_view label, std::string_view start, std::string_view rhs,
                    const Index& j) {
  if (start.empty()) {
    w.line(lhs, i, op, label, "*", rhs, j);
  } else {
    w.line(lhs, i, op, label, "*", rhs, j, " + start(", start, ")*", rhs, j);
  }
}

// The same for terms named in full: ly1 =~ loading_yb*y1b.
void write_labelled(ScriptWriter& w, std::string_view lhs, std::string_view op,
                    std::string_view label, std::string_view start, std::string_view rhs) {
  if (start.empty()) {
    w.line(lhs, op, label, "*", rhs);
  } else {
    w.line(lhs, op, label, "*", rhs, " + start(", start, ")*", rhs);
  }
}

// Several indicators of each level: the first's loading 1, the others' free and held equal over
// time.
void write_indicators(ScriptWriter& w, const Model& m, bool x, std::int64_t n) {
  const VariableNames v(x ? m.x_name : m.y_name);
  const std::vector<Parameter> loadings =
      indicator_rows(m, x ? Labelled::LoadingX : Labelled::LoadingY);
  const std::string a = indicator_letter(m, 0);
  for_each_one(w, 1, n, [&](const Index& i) {
    const std::string level = v.level + std::to_string(level_of(m, i.value()));
    w.line(level, " =~ 1*", v.stem, i, a);
    for (const Parameter& p : loadings) {
      const std::string name =
          v.stem + std::to_string(i.value()) + indicator_letter(m, p.to.indicator);
      write_labelled(w, level, " =~ ", r_label(m, p), p.start, name);
    }
  });
}

// The intercepts of the indicators past the first: equal over time (strong invariance), or free
// at each occasion (weak), each with a label of its own.
void write_intercepts(ScriptWriter& w, const Model& m, bool x, std::int64_t n) {
  w.line(m.invariance == Invariance::Strong
             ? "# Intercepts of the other indicators, equal over time"
             : "# Intercepts of the other indicators, free at each occasion");
  const std::string stem = x ? m.x_name : m.y_name;
  for (const Parameter& p : indicator_rows(m, x ? Labelled::InterceptX : Labelled::InterceptY)) {
    for_each_one(w, 1, n, [&](const Index& i) {
      const std::string label = r_label(m, p, p.each_occasion ? std::to_string(i.value()) : "");
      const std::string name =
          stem + std::to_string(i.value()) + indicator_letter(m, p.to.indicator);
      if (p.start.empty()) w.line(name, " ~ ", label, "*1");
      if (!p.start.empty()) w.line(name, " ~ ", label, "*1 + start(", p.start, ")*1");
    });
  }
}

void write_change_block(ScriptWriter& w, const Model& m, bool x, std::int64_t n) {
  const VariableNames v(x ? m.x_name : m.y_name);
  const std::string_view y = v.stem, ly = v.level, dy = v.difference;
  const bool differences = m.differences(x);
  // A level at every unit of time; where the occasions are a unit apart, one an occasion.
  const std::int64_t levels = level_count(m, n);
  // The first indicator's letter, where a level has several: y1a.
  const std::string a = indicator_letter(m, 0);
  w.line("# For the variable ", y);
  w.line("# Observed variables and latent levels");
  if (m.indicators > 1) {
    write_indicators(w, m, x, n);
  } else if (m.times.empty()) {
    for_each_line(w, 1, n, [&](const Index& i) { w.line(ly, i, " =~ 1*", y, i); });
  } else {
    for_each_one(w, 1, n, [&](const Index& i) {
      w.line(ly, Index(level_of(m, i.value())), " =~ 1*", y, i);
    });
  }
  if (!m.times.empty()) {
    // A phantom has no indicator of its own: a loading fixed at 0 makes it a latent variable.
    w.line("# Phantom levels, which no occasion measures: ", phantom_names(m, v.level, n));
    for_each_one(w, 1, levels, [&](const Index& k) {
      if (occasion_at(m, k.value()) == 0) w.line(ly, k, " =~ 0*", y, "1", a);
    });
  }
  w.line("# Autoregressive part");
  for_each_line(w, 2, levels, [&](const Index& i) { w.line(ly, i, " ~ 1*", ly, i - 1); });
  if (differences) {
    w.line("# Difference scores on latent levels");
    for_each_line(w, 1, levels - 1, [&](const Index& i) { w.line(dy, i, " =~ 1*", ly, i + 1); });
  }
  if (m.proportional(x)) {
    w.line("# Proportional change: the difference score on the level");
    const std::vector<Parameter> table = parameters(m);
    const Parameter& beta = parameter(table, x ? Labelled::BetaX : Labelled::BetaY);
    const std::string label = r_label(m, beta);
    for_each_occasion(w, 1, levels - 1,
                      [&](Index i) { write_labelled(w, dy, i, " ~ ", label, beta.start, ly, i); });
  }
  if (m.slope(x)) {
    w.line("# The slope: constant change in every difference score");
    for_each_occasion(w, 1, levels - 1, [&](Index i) { w.line(v.slope, " =~ 1*", dy, i); });
  }
  w.line("# The initial level");
  w.line(v.initial, " =~ 1*", ly, "1");
  w.line("# Means and variances fixed at 0 (means, then variances, at each occasion)");
  // A level's line starts with its measurement's mean, where an occasion measures it.
  auto zero = [&](Index k) {
    const std::int64_t o = occasion_at(m, k.value());
    if (differences) {
      if (o != 0) w.line(y, Index(o), a, " ~ 0*1; ", ly, k, " ~ 0*1; ", dy, k, " ~ 0*1");
      if (o == 0) w.line(ly, k, " ~ 0*1; ", dy, k, " ~ 0*1");
      w.line(ly, k, " ~~ 0*", ly, k, "; ", dy, k, " ~~ 0*", dy, k);
    } else {
      if (o != 0) w.line(y, Index(o), a, " ~ 0*1; ", ly, k, " ~ 0*1");
      if (o == 0) w.line(ly, k, " ~ 0*1");
      w.line(ly, k, " ~~ 0*", ly, k);
    }
  };
  if (m.times.empty()) {
    for_each_occasion(w, 1, n - 1, zero);
  } else {
    for_each_one(w, 1, levels - 1, zero);
  }
  const Index last(n), last_level(levels);
  w.line(y, last, a, " ~ 0*1; ", ly, last_level, " ~ 0*1");
  w.line(ly, last_level, " ~~ 0*", ly, last_level);
  if (m.indicators > 1) write_intercepts(w, m, x, n);
}

// The coupling into one variable's change from the other's level, or from its change at the
// occasion before.
void write_coupling(ScriptWriter& w, const Model& m, Labelled which, std::int64_t n) {
  if (!has(m, which)) return;
  const std::vector<Parameter> table = parameters(m);
  const Parameter& coupling = parameter(table, which);
  const bool into_x = coupling.to.variable == Variable::X;
  const VariableNames to(into_x ? m.x_name : m.y_name), from(into_x ? m.y_name : m.x_name);
  const std::string label = r_label(m, coupling);
  // No apostrophe here: the model is one string in single quotes.
  if (coupling.from.role == Role::Level) {
    w.line("# Coupling from ", from.stem, " to ", to.stem, ": ", from.stem, " level on ", to.stem,
           " change");
    for_each_occasion(w, 1, n - 1, [&](Index i) {
      write_labelled(w, to.difference, i, " ~ ", label, coupling.start, from.level, i);
    });
    return;
  }
  w.line("# Change-to-change coupling from ", from.stem, " to ", to.stem, ": ", from.stem,
         " change on the next ", to.stem, " change");
  for_each_occasion(w, 1, n - 2, [&](Index i) {
    write_labelled(w, to.difference, i + 1, " ~ ", label, coupling.start, from.difference, i);
  });
}

void write_final_covariances(ScriptWriter& w, const Model& m, std::int64_t n) {
  if (!has_final_pairs(m, n)) return;
  w.line("# Latent variables that predict nothing do not covary");
  for_each_final_pair(w, m, n, [&](std::string_view a, Index i, std::string_view b, Index j) {
    w.line(a, i, " ~~ 0*", b, j);
  });
}

// The initial levels and slopes: free means and variances, and the covariances Mplus frees by
// default, stated.
void write_factors(ScriptWriter& w, const Model& m) {
  const std::vector<Parameter> table = parameters(m);
  const std::vector<const Parameter*> means = factor_rows(table, ParameterKind::Mean),
                                      variances = factor_rows(table, ParameterKind::Variance);
  // A starting value is a term of its own: start(20)*1, start(15)*y0.
  auto start = [](const Parameter* p) {
    return p->start.empty() ? "" : "start(" + p->start + ")*";
  };
  // Labelled only where groups hold them equal: mean_y0*1.
  auto label = [&](const Parameter& p) {
    const std::string l = r_label(m, p);
    return l.empty() ? l : l + "*";
  };
  w.line("# Initial levels and slopes: means, variances and covariances");
  for (const Parameter* p : means) {
    const std::string l = label(*p);
    if (l.empty() || p->start.empty()) w.line(term_name(m, p->to), " ~ ", l, start(p), "1");
    if (!l.empty() && !p->start.empty())
      w.line(term_name(m, p->to), " ~ ", l, "1 + ", start(p), "1");
  }
  for (const Parameter* p : variances) {
    const std::string f = term_name(m, p->to), l = label(*p);
    if (l.empty() || p->start.empty()) w.line(f, " ~~ ", l, start(p), f);
    if (!l.empty() && !p->start.empty()) w.line(f, " ~~ ", l, f, " + ", start(p), f);
  }
  // Each pair in the order of the means: y0 x0 sy sx.
  auto is = [](Term a, Term b) { return a.role == b.role && a.variable == b.variable; };
  for (std::size_t a = 0; a < means.size(); ++a) {
    for (std::size_t b = a + 1; b < means.size(); ++b) {
      const Term s = means[a]->to, t = means[b]->to;
      const auto row = std::find_if(table.begin(), table.end(), [&](const Parameter& p) {
        return p.kind == ParameterKind::Covariance && p.label == 0 &&
               ((is(p.to, s) && is(p.from, t)) || (is(p.to, t) && is(p.from, s)));
      });
      w.line(term_name(m, s), " ~~ ", label(*row), term_name(m, t));
    }
  }
  if (m.covariates.empty()) return;
  // lavaan, as Mplus, takes the covariates as given (fixed.x) and leaves out a case that lacks
  // one.
  // (No quote in the model's text: it stands between single quotes.)
  w.line("# Effects of the covariates on the initial levels and slopes, whose means and");
  w.line("# variances above are then intercepts and residual variances");
  for (const Parameter& p : table)
    if (p.from.role == Role::Covariate)
      w.line(term_name(m, p.to), " ~ ", r_label(m, p), "*", lower_case(term_words(m, p.from)));
}

void write_residuals(ScriptWriter& w, const Model& m, std::int64_t n) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  const bool free = m.residuals == Residuals::Free;
  w.line(free ? "# Residual variances, free at each occasion (each its own label)"
              : "# Residual variances, held equal over the occasions");
  const std::vector<Parameter> table = parameters(m);
  for (const Parameter& p : table) {
    if (p.labelled != Labelled::ResidualY && p.labelled != Labelled::ResidualX) continue;
    if (p.label == 0) continue;
    const std::string stem = term_name(m, p.to), letter = indicator_letter(m, p.to.indicator);
    for_each_occasion(w, 1, n, [&](Index i) {
      // resvar_y1, resvar_y2, ...: a stem ends in no digit, so no two are one.
      const std::string label = r_label(m, p, p.each_occasion ? std::to_string(i.value()) : "");
      if (letter.empty()) return write_labelled(w, stem, i, " ~~ ", label, p.start, stem, i);
      const std::string name = stem + std::to_string(i.value()) + letter;
      write_labelled(w, name, " ~~ ", label, p.start, name);
    });
  }
  // Indicators of different variables don't covary: their levels carry the relation.
  if (!bivariate || !has(m, Labelled::ResidualCov)) return;
  w.line("# Residual covariances of the two variables at each occasion, held equal");
  const Parameter& p = parameter(table, Labelled::ResidualCov);
  const std::string label = r_label(m, p);
  for_each_occasion(w, 1, n, [&](Index i) {
    write_labelled(w, m.y_name, i, " ~~ ", label, p.start, m.x_name, i);
  });
}

}  // namespace

void write_lavaan_script(ScriptWriter& w, const Model& m, std::string_view data_file,
                         std::int64_t n, bool header) {
  const bool bivariate = m.kind == ModelKind::Bivariate;
  const Index count(n);
  w.line(kLavaanHead, ": the same model as its Mplus script.");
  w.line("# The ", bivariate ? "bivariate" : "univariate", " latent difference score model, ",
         count, " occasions.");
  if (bivariate) {
    w.line("# The variables: ", m.y_name, " and ", m.x_name, ".");
  } else {
    w.line("# The variable: ", m.y_name, ".");
  }
  w.line("# Run it with Rscript, or source() it in R. Starting values go in start() terms.");
  w.line("library(lavaan)");
  w.line();
  if (header) {
    w.line("# The data as the file names them: values separated by blanks or commas, a header");
    w.line("# line, \"", std::string_view(m.missing),
           "\" for a missing value; the model's columns.");
  } else {
    w.line("# The data as Mplus reads them: values separated by blanks or commas, no header,");
    w.line("# \"", std::string_view(m.missing),
           "\" for a missing value; the columns named as in the Mplus script.");
  }
  const std::vector<std::string> path = r_strings(data_file, kWidth - 20);
  if (path.size() == 1) {
    w.line("data_file <- ", path[0]);
  } else {
    w.line("data_file <- paste0(");
    for (std::size_t k = 0; k < path.size(); ++k)
      w.line("  ", path[k], k + 1 < path.size() ? "," : ")");
  }
  write_columns(w, m, n);
  write_data_reading(w, m, header);
  write_groups(w, m);
  w.line();
  w.line("model <- '");
  write_change_block(w, m, false, n);
  if (bivariate) write_change_block(w, m, true, n);
  for (Labelled coupling : kCouplings) write_coupling(w, m, coupling, level_count(m, n));
  write_final_covariances(w, m, level_count(m, n));
  write_factors(w, m);
  write_residuals(w, m, n);
  w.line("'");
  w.line();
  w.line("# lavaan() frees nothing of its own: every parameter is stated above.");
  w.line("# Missing values are handled by full-information maximum likelihood.");
  // Robust ML where asked: standard errors and a chi-square robust to data that are not normal.
  const std::string_view robust = m.estimator == Estimator::MLR ? ", estimator = \"MLR\"" : "";
  if (m.groups.empty()) {
    w.line("fit <- lavaan(model, data = data, meanstructure = TRUE, missing = \"fiml\"", robust,
           ")");
  } else {
    w.line("fit <- lavaan(model, data = data, group = \"", lower_case(m.group_column),
           "\", meanstructure = TRUE,");
    w.line("              missing = \"fiml\"", robust, ")");
  }
  w.line(m.standardized ? "summary(fit, fit.measures = TRUE, standardized = TRUE, ci = TRUE)"
                        : "summary(fit, fit.measures = TRUE)");
}

}  // namespace ldsgen
