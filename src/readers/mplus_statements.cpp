#include "mplus_statements.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "characters.h"
#include "lines.h"
#include "words.h"

namespace ldsgen {

namespace {

using Node = StatementReader::Node;
using Param = StatementReader::Param;
using Path = StatementReader::Path;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Names are made of the variables' stems, as the script's VARIABLE section lists them: y1, ly1,
// dy1, y0 and sy, and the same for x. A script of a million occasions has tens of millions of
// names, so nothing here allocates.
bool occasion_of(std::string_view digits, std::int64_t* occasion) {
  if (digits.empty() || digits.size() > 18) return false;
  *occasion = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    *occasion = *occasion * 10 + (c - '0');
  }
  return true;
}

bool parse_name(std::string_view s, const Stems& stems, Node* node) {
  for (char var : {'y', 'x'}) {
    const std::string& stem = stems[var == 'x'];
    if (stem.empty()) continue;
    if (s.size() == stem.size() + 1 && lower(s[0]) == 's' && equal_nocase(s.substr(1), stem)) {
      *node = {'s', var, 0};
      return true;
    }
    std::int64_t occasion = 0;
    for (char role : {'l', 'd'}) {
      if (s.size() > stem.size() + 1 && lower(s[0]) == role &&
          equal_nocase(s.substr(1, stem.size()), stem) &&
          occasion_of(s.substr(1 + stem.size()), &occasion) && occasion > 0) {
        *node = {role, var, occasion};
        return true;
      }
    }
    if (s.size() > stem.size() && equal_nocase(s.substr(0, stem.size()), stem) &&
        occasion_of(s.substr(stem.size()), &occasion)) {
      *node = {occasion == 0 ? 'i' : 'o', var, occasion};
      return true;
    }
    // One of several indicators: the occasion, then a letter (y1b).
    const char letter = s.empty() ? 0 : lower(s.back());
    if (s.size() > stem.size() + 1 && letter >= 'a' && letter <= 'i' &&
        equal_nocase(s.substr(0, stem.size()), stem) &&
        occasion_of(s.substr(stem.size(), s.size() - stem.size() - 1), &occasion) && occasion > 0) {
      *node = {'o', var, occasion};
      node->indicator = letter - 'a';
      return true;
    }
  }
  return false;
}

// Words and the marks [ ] @ * ( ), as views into the statement.
void tokens(std::string_view text, std::vector<std::string_view>* out) {
  out->clear();
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    const bool mark = c == '[' || c == ']' || c == '@' || c == '*' || c == '(' || c == ')';
    if (c == ' ' || c == '\t' || c == '\r' || mark) {
      if (i > begin) out->push_back(text.substr(begin, i - begin));
      if (mark) out->push_back(text.substr(i, 1));
      begin = i + 1;
    }
  }
}

// A number as Mplus writes one: an optional sign, digits, at most one decimal point.
bool is_number(std::string_view s) {
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  bool digits = false, point = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else {
      return false;
    }
  }
  return digits;
}

// Parses a statement's words: names, then an optional keyword and names, each name with an
// optional parameter of its own (@1, or * and a starting value, which the diagram does not
// show), then an optional label for them all. Returns false for anything else.
bool parse_statement(const std::vector<std::string_view>& t, const Stems& stems,
                     std::vector<std::string>* covariates, std::vector<Node>* nodes,
                     std::vector<Path>* paths) {
  std::size_t at = 0;
  const bool mean = !t.empty() && t[0] == "[";
  if (mean) ++at;
  nodes->clear();
  std::vector<Param> params;  // each node's own
  bool modified = false;      // whether a name of the side read last has a parameter
  // The parameter after a name: false for one that is not well formed.
  auto parameter = [&](Param* param) {
    if (at < t.size() && t[at] == "@") {
      if (++at >= t.size() || !is_number(t[at])) return false;
      param->fixed = true;
      param->value = t[at++];
      modified = true;
    } else if (at < t.size() && t[at] == "*") {
      ++at;
      if (at < t.size() && is_number(t[at])) ++at;  // a starting value: the diagram is the same
      modified = true;
    }
    return true;
  };
  // A name that is none of the model's, on the right of ON with only initial levels and slopes
  // on its left: a covariate (y0 sy ON age sex).
  bool regressed_factors = false;
  auto covariate = [&](std::string_view name, Node* node) {
    if (!regressed_factors || name.empty() || !is_letter(name[0]) || name.size() > kLongestName)
      return false;
    for (char c : name)
      if (!is_letter(c) && !is_digit(c) && c != '_') return false;
    std::size_t k = 0;
    while (k < covariates->size() && !equal_nocase((*covariates)[k], name)) ++k;
    if (k == covariates->size()) covariates->emplace_back(name);
    *node = {'c', 'y', 0, k};
    return true;
  };
  // The names of one side, as a range of `nodes`.
  auto names = [&](std::size_t* first, std::size_t* end) {
    Node node{};
    *first = nodes->size();
    modified = false;
    while (at < t.size() && (parse_name(t[at], stems, &node) || covariate(t[at], &node))) {
      ++at;
      nodes->push_back(node);
      params.emplace_back();
      if (!parameter(&params.back())) return false;
    }
    *end = nodes->size();
    return *end > *first;
  };
  std::size_t left_first, left_end, right_first = 0, right_end = 0;
  if (!names(&left_first, &left_end)) return false;
  char keyword = 0;
  if (!mean && at < t.size()) {
    if (equal_nocase(t[at], "by")) keyword = 'b';
    if (equal_nocase(t[at], "on")) keyword = 'o';
    if (equal_nocase(t[at], "with")) keyword = 'w';
  }
  regressed_factors =
      keyword == 'o' && std::all_of(nodes->begin(), nodes->end(),
                                    [](const Node& n) { return n.role == 'i' || n.role == 's'; });
  if (keyword && (modified || (++at, !names(&right_first, &right_end)))) return false;
  // The label is the parameters' of the side it follows.
  auto label = [&] {
    if (at >= t.size() || t[at] != "(") return true;
    if (at + 2 >= t.size() || t[at + 2] != ")") return false;
    for (std::size_t i = keyword ? right_first : left_first; i < params.size(); ++i)
      params[i].label = t[at + 1];
    at += 3;
    return true;
  };
  if (!label()) return false;
  if (mean && (at >= t.size() || t[at++] != "]")) return false;
  // A mean's label may follow its bracket: [y1b] (12).
  if (mean && params[left_first].label.empty() && !label()) return false;
  if (at != t.size()) return false;
  for (std::size_t i = left_first; i < left_end; ++i) {
    const Node& l = (*nodes)[i];
    if (!keyword) {
      paths->push_back({mean ? Path::kMean : Path::kVariance, l, l, params[i]});
      continue;
    }
    for (std::size_t j = right_first; j < right_end; ++j) {
      const Node& r = (*nodes)[j];
      if (keyword == 'b') paths->push_back({Path::kLoading, l, r, params[j]});
      if (keyword == 'o') paths->push_back({Path::kRegression, r, l, params[j]});
      if (keyword == 'w') paths->push_back({Path::kCovariance, l, r, params[j]});
    }
  }
  return true;
}

bool is_command(std::string_view head) {
  static const char* const kCommands[] = {"title", "data",   "variable", "define", "analysis",
                                          "model", "output", "savedata", "plot",   "montecarlo"};
  const std::string h = lower_case(trim(head));
  const std::string first = h.substr(0, h.find(' '));
  return std::any_of(std::begin(kCommands), std::end(kCommands),
                     [&](const char* c) { return first == c; });
}

}  // namespace

void StatementReader::line(std::string_view text) {
  text = text.substr(0, text.find('!'));  // a comment runs to the end of the line
  // A quoted name (a long data path) may go on over lines, and nothing in it is a command.
  if (in_quote_) {
    const std::size_t quote = text.find('"');
    if (quote == std::string_view::npos) return;
    in_quote_ = false;
    text.remove_prefix(quote + 1);
  }
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && is_command(text.substr(0, colon))) {
    if (!trim(pending_).empty()) statement(pending_);
    pending_.clear();
    const std::string command = lower_case(trim(text.substr(0, colon)));
    in_model_ = command == "model";
    // The first group's section labels what the whole model leaves free in each group; the
    // diagram shows that group's labels.
    first_group_ = command.rfind("model ", 0) == 0 && !groups_seen_++;
    in_model_ = in_model_ || first_group_;
    in_variable_ = command.rfind("variable", 0) == 0;
    list_ = List::kNone;
    text.remove_prefix(colon + 1);
  }
  if (in_variable_) {
    read_lists(text);
    read_grouping(text);
  }
  if (!in_model_) {
    in_quote_ = std::count(text.begin(), text.end(), '"') % 2 == 1;
    return;
  }
  for (std::size_t semicolon; (semicolon = text.find(';')) != std::string_view::npos;) {
    if (pending_.empty()) {
      statement(text.substr(0, semicolon));
    } else {  // a statement that began on an earlier line
      pending_.append(text.substr(0, semicolon));
      statement(pending_);
      pending_.clear();
    }
    text.remove_prefix(semicolon + 1);
  }
  if (!trim(text).empty()) (pending_ += ' ') += text;
}

// The stems of the names in the NAMES and USEVARIABLE lists: the first two, each once. A list
// that names only the model's variables (USEVARIABLE) says best which they are, so a later list
// replaces an earlier one.
void StatementReader::read_lists(std::string_view text) {
  std::size_t begin = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c != ' ' && c != '\t' && c != '=' && c != ';' && c != '-' && c != '\r') continue;
    const std::string_view word = text.substr(begin, i - begin);
    begin = i + 1;
    if (!word.empty()) {
      const std::string w = lower_case(word);
      if (list_ == List::kNone && (w == "names" || w.rfind("usev", 0) == 0)) {
        list_ = List::kKeyword;
        listed_ = {"", ""};
      } else if (list_ == List::kKeyword && w == "are") {
        list_ = List::kNames;
      } else if (list_ != List::kNone) {
        list_ = List::kNames;
        std::size_t digits = w.size();
        // An indicator's letter after the occasion: y1b is y's.
        if (digits > 1 && w[digits - 1] >= 'a' && w[digits - 1] <= 'i' && w[digits - 2] >= '0' &&
            w[digits - 2] <= '9')
          --digits;
        const std::size_t end = digits;
        while (digits > 0 && w[digits - 1] >= '0' && w[digits - 1] <= '9') --digits;
        const std::string stem = w.substr(0, digits);
        if (digits > 0 && digits < end && stem != listed_[0] && listed_[1].empty()) {
          listed_[listed_[0].empty() ? 0 : 1] = stem;
        }
      }
    }
    if (c == ';' && list_ != List::kNone) {
      if (!listed_[0].empty()) stems_ = listed_;
      list_ = List::kNone;
    }
  }
}

// GROUPING IS sex (1=girls 2=boys), on one line as ldsgen writes it.
void StatementReader::read_grouping(std::string_view text) {
  const std::string lower = lower_case(text);
  const std::size_t at = lower.find("grouping");
  const std::size_t open = lower.find('(', at), close = lower.find(')', open);
  if (at == std::string::npos || close == std::string::npos) return;
  std::vector<std::string_view> words;
  tokens(text.substr(at + 8, open - at - 8), &words);
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](std::string_view w) { return equal_nocase(w, "is") || w == "="; }),
              words.end());
  if (words.size() != 1) return;
  group_column_ = std::string(words[0]);
  groups_.clear();
  // "1 = girls" as "1=girls".
  std::string list;
  for (char c : text.substr(open + 1, close - open - 1)) {
    if ((c == ' ' || c == '\t') && !list.empty() && list.back() == '=') continue;
    if (c == '=')
      while (!list.empty() && (list.back() == ' ' || list.back() == '\t')) list.pop_back();
    list += c;
  }
  for (std::string_view pair : split(list, " \t,")) {
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    groups_.emplace_back(trim(pair.substr(0, equals)), trim(pair.substr(equals + 1)));
  }
}

void StatementReader::text(std::string_view block) {
  split_lines(block, 1 << 20, &partial_, [this](std::string_view l) { line(l); });
}

void StatementReader::end() {
  if (!partial_.empty()) line(partial_);
  partial_.clear();
  if (!trim(pending_).empty()) statement(pending_);
  pending_.clear();
}

void StatementReader::statement(std::string_view text) {
  text = trim(text);
  if (text.empty()) return;
  tokens(text, &tokens_);
  parsed_.clear();
  const std::size_t covariates = covariates_.size();
  if (!parse_statement(tokens_, stems_, &covariates_, &nodes_, &parsed_)) {
    covariates_.resize(covariates);  // a statement not understood names no covariate
    if (unknown_.size() < 100 && !first_group_) unknown_.emplace_back(text);
    return;
  }
  if (first_group_) {
    for (const Path& p : parsed_) label_from_group(p);
    return;
  }
  for (Path& p : parsed_) {
    for (const Node* n : {&p.from, &p.to})
      if (n->role == 'o') indicators_ = std::max(indicators_, n->indicator + 1);
    // An observed variable stands under the level it loads on, which with unequal intervals is
    // not its own occasion's.
    const bool zero =
        p.param.fixed && p.param.value.find_first_of("123456789") == std::string::npos;
    if (p.kind == Path::kLoading && p.from.role == 'l' && p.to.role == 'o' && !zero &&
        p.from.occasion != p.to.occasion && levels_.size() < 100000)
      levels_[{p.to.var, p.to.occasion}] = p.from.occasion;
    for (Node* n : {&p.from, &p.to}) {
      if (n->role != 'o' || levels_.empty()) continue;
      const auto level = levels_.find({n->var, n->occasion});
      if (level != levels_.end()) n->level = level->second;
    }
    keep(p);
  }
}

// A group's label on a path the whole model states without one.
void StatementReader::label_from_group(const Path& labelled) {
  if (labelled.param.label.empty()) return;
  auto same = [](const Node& a, const Node& b) {
    return a.role == b.role && a.var == b.var && a.occasion == b.occasion &&
           a.covariate == b.covariate;
  };
  for (Path& p : paths_)
    if (p.kind == labelled.kind && same(p.from, labelled.from) && same(p.to, labelled.to) &&
        p.param.label.empty())
      p.param.label = labelled.param.label;
}

// Up to 6 occasions all are drawn, else occasions 1 to 3 and the last two, so only paths among
// those are kept; as the last occasion is known only at the end, paths near the highest one so
// far are kept and dropped later.
void StatementReader::keep(const Path& path) {
  last_ = std::max({last_, path.from.column(), path.to.column()});
  auto drawn = [&](const Path& p) {
    for (std::int64_t o : {p.from.column(), p.to.column()})
      if (last_ > 6 && o > 3 && o < last_ - 1) return false;
    return true;
  };
  if (!drawn(path)) return;
  paths_.push_back(path);
  if (paths_.size() % 1024 == 0)
    paths_.erase(
        std::remove_if(paths_.begin(), paths_.end(), [&](const Path& p) { return !drawn(p); }),
        paths_.end());
}

}  // namespace ldsgen
