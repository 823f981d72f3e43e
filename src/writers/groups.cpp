#include "groups.h"

#include <string_view>
#include <vector>

namespace ldsgen {

void write_grouping(ScriptWriter& w, const Model& model) {
  if (model.groups.empty()) return;
  std::string list;
  for (const Model::Group& g : model.groups)
    list += (list.empty() ? "" : " ") + g.code + "=" + g.name;
  w.line(" GROUPING IS ", std::string_view(model.group_column), " (", std::string_view(list), ");");
}

namespace {

// Calls line(i) for i = first ... last: as for_each_line does where the lines differ only in
// their occasion numbers, else one by one.
template <typename Line>
void each(ScriptWriter& w, std::int64_t first, std::int64_t last, bool one_by_one, Line line) {
  if (one_by_one) return for_each_one(w, first, last, line);
  for_each_line(w, first, last, line);
}

// The statements of a labelled row with a label of a group's, or with one for each occasion
// from `label` on (a row free at each occasion held equal across the groups), its starting value
// before the label.
void restate(ScriptWriter& w, const Model& m, const Parameter& p, std::int64_t occasions,
             std::int64_t label, bool per_occasion) {
  const VariableNames to(p.to.variable == Variable::X ? m.x_name : m.y_name);
  const VariableNames from(p.from.variable == Variable::X ? m.x_name : m.y_name);
  const Name letter(indicator_letter(m, p.to.indicator)), star(p.start.empty() ? "" : "*"),
      start(p.start), y(to.stem), ly(to.level), dy(to.difference);
  auto end = [&](const Index& i) {
    return Name(" (" + std::to_string(per_occasion ? label + i.value() - 1 : label) + ");");
  };
  const std::int64_t levels = level_count(m, occasions);
  // Labels an occasion grow in digits apart from the occasions', and loadings go to levels that
  // are not the occasions' where the occasions are unequally spaced.
  const bool one = per_occasion || (!m.times.empty() && p.kind == ParameterKind::Loading);
  switch (p.kind) {
    case ParameterKind::Regression:
      if (p.from.role == Role::Level) {
        const Name lx(from.level);
        return each(w, 1, levels - 1, one,
                    [&](const Index& i) { w.line(dy, i, " on ", lx, i, star, start, end(i)); });
      }
      return each(w, 1, levels - 2, one, [&](const Index& i) {
        w.line(dy, i + 1, " on ", Name(from.difference), i, star, start, end(i));
      });
    case ParameterKind::Variance:
      return each(w, 1, occasions, one,
                  [&](const Index& i) { w.line(y, i, letter, star, start, end(i)); });
    case ParameterKind::Covariance:
      return each(w, 1, occasions, one, [&](const Index& i) {
        w.line(y, i, " with ", Name(from.stem), i, star, start, end(i));
      });
    case ParameterKind::Loading:
      return each(w, 1, occasions, one, [&](const Index& i) {
        w.line(ly, Index(level_of(m, i.value())), " by ", y, i, letter, star, start, end(i));
      });
    case ParameterKind::Mean:
      return each(w, 1, occasions, one,
                  [&](const Index& i) { w.line("[", y, i, letter, star, start, "]", end(i)); });
  }
}

// A statement's label and what follows it; its starting value, if any, goes before.
std::string ending(const Parameter& p, std::int64_t label) {
  return (p.start.empty() ? "" : "*" + p.start) + " (" + std::to_string(label) + ");";
}

// Where the labels of a group model go: the model's own, 1 to 9, on the rows the whole model
// labels; from 10, one shared by every group for each row held equal that the whole model does
// not label (one for each occasion of a row free at each); each group's own past all of these,
// the model's label plus the group's number times a power of ten.
struct Labels {
  std::vector<std::int64_t> shared;  // by row; 0 for a row that needs none
  std::int64_t group_step = 100;
};

Labels labels(const Model& m, const std::vector<Parameter>& table, std::int64_t occasions) {
  Labels l;
  std::int64_t next = 10;
  for (const Parameter& p : table) {
    const bool shared = held_equal(m, p) && (p.label == 0 || p.each_occasion);
    l.shared.push_back(shared ? next : 0);
    if (shared) next += p.each_occasion ? occasions : 1;
  }
  while (l.group_step < next) l.group_step *= 10;
  return l;
}

}  // namespace

void write_group_sections(ScriptWriter& w, const Model& m, std::int64_t occasions) {
  if (m.groups.empty()) return;
  const std::vector<Parameter> table = parameters(m);
  const Labels l = labels(m, table, occasions);
  for (std::size_t g = 0; g < m.groups.size(); ++g) {
    const std::string_view name = m.groups[g].name;
    const auto number = static_cast<std::int64_t>(g + 1);
    w.line("MODEL ", name, ":");
    for (std::size_t r = 0; r < table.size(); ++r) {
      const Parameter& p = table[r];
      if (p.label == 0 || (p.each_occasion && l.shared[r] == 0)) continue;
      if (held_equal(m, p) && !p.each_occasion) continue;  // the whole model's label holds
      if (p.each_occasion) {
        w.line("!Equal across the groups at each occasion: ", std::string_view(p.meaning));
        restate(w, m, p, occasions, l.shared[r], true);
        continue;
      }
      w.line("!Free in ", name, ": ", std::string_view(p.meaning));
      restate(w, m, p, occasions, number * l.group_step + p.label, false);
    }
    // The initial levels' and slopes' means and variances, free in every group where they are
    // not held equal; the covariances and the covariates' effects are free in each group unless
    // held equal.
    w.line("!The initial levels and slopes in ", name);
    for (ParameterKind kind : {ParameterKind::Mean, ParameterKind::Variance}) {
      std::string free;
      for (const Parameter* p : factor_rows(table, kind)) {
        if (held_equal(m, *p)) continue;
        free += (free.empty() ? "" : " ") + term_name(m, p->to) +
                (p->start.empty() ? "" : "*" + p->start);
      }
      if (free.empty()) continue;
      if (kind == ParameterKind::Mean) w.line("[", std::string_view(free), "];");
      if (kind == ParameterKind::Variance) w.line(std::string_view(free), ";");
    }
    for (std::size_t r = 0; r < table.size(); ++r) {
      const Parameter& p = table[r];
      if (p.label != 0 || l.shared[r] == 0) continue;
      const std::string a = term_name(m, p.to), b = term_name(m, p.from);
      const std::string end = ending(p, l.shared[r]);
      switch (p.kind) {
        case ParameterKind::Mean:
          w.line("[", std::string_view(a), "]", std::string_view(end));
          break;
        case ParameterKind::Variance:
          w.line(std::string_view(a), std::string_view(end));
          break;
        case ParameterKind::Covariance:
          w.line(std::string_view(a), " WITH ", std::string_view(b), std::string_view(end));
          break;
        case ParameterKind::Regression:
        case ParameterKind::Loading:  // loadings have labels of their own: never here
          w.line(std::string_view(a), " ON ", std::string_view(b), std::string_view(end));
          break;
      }
    }
  }
}

}  // namespace ldsgen
