// The preview of the page's first answers, worked out when the page is built, so that the page
// shows it as soon as it is read: the first lines, the counts and the diagram, as JSON; and the
// fields of the model options, from the core's table of them.
// Usage: node ldsgen_prerender.js MODEL DATA OCCASIONS   (run by web/bundle.js)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json.h"
#include "model.h"
#include "model_options.h"
#include "path_diagram.h"
#include "piece_writer.h"
#include "script.h"

namespace {

class Keep : public ldsgen::Sink {
 public:
  std::string text;
  bool write(const char* data, std::size_t size) override {
    text.append(data, size);
    return true;
  }
};

// The fields as a JSON list, in the table's order.
std::string fields() {
  std::string list = "[";
  for (const ldsgen::ModelOption& o : ldsgen::model_options()) {
    const ldsgen::PageField& f = o.page;
    if (!f.id) continue;
    std::vector<std::string> values, texts;
    for (const ldsgen::Choice& c : f.choices) {
      values.emplace_back(c.value);
      texts.emplace_back(c.text);
    }
    ldsgen::Json field;
    field.key("option").string(o.name);
    field.key("id").string(f.id);
    field.key("label").string(f.label);
    field.key("value").string(f.value);
    field.key("most").number(static_cast<std::uint64_t>(f.most));
    field.key("hint").string(f.hint);
    field.key("placeholder").string(f.placeholder);
    field.key("eachWord").number(f.each_word);
    field.key("trimmed").number(f.trimmed);
    field.key("choices").strings(values);
    field.key("texts").strings(texts);
    list += list.size() > 1 ? "," : "";
    list += field.done();
  }
  return list + "]";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const ldsgen::Model model(std::atoi(argv[1]) == 1 ? ldsgen::ModelKind::Bivariate
                                                    : ldsgen::ModelKind::Univariate);
  Keep keep;
  {
    ldsgen::ScriptWriter w(keep);
    ldsgen::write_script(w, model, argv[2], std::atoi(argv[3]));
    w.flush();
  }
  std::size_t lines = 0;
  for (char c : keep.text) lines += c == '\n';
  ldsgen::Json json;
  json.key("head").string(keep.text);
  json.key("lines").number(lines);
  json.key("bytes").number(keep.text.size());
  json.key("svg").string(ldsgen::path_diagram(keep.text));
  const std::string list = fields();
  json.key("fields").raw(list.c_str());
  std::puts(json.done());
  return 0;
}
