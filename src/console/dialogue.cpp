#include "dialogue.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "answers.h"
#include "command_line.h"
#include "data_file.h"
#include "model_checks.h"
#include "mplus_sections.h"
#include "path_diagram.h"
#include "piece_writer.h"
#include "request.h"
#include "script.h"
#include "script_size.h"

namespace ldsgen {

namespace {

// Each question is one line, flushed so that it shows before the program waits for an answer.
void show(std::ostream& out, const char* line) {
  out << line << '\n' << std::flush;
}

// The console's input, in the blocks its buffer already holds, so that a line is never waited
// on past its end.
class StreamInput : public Input {
 public:
  explicit StreamInput(std::streambuf* source) : source_(source) {}

 protected:
  bool more(std::string* block) override {
    if (source_->sgetc() == std::streambuf::traits_type::eof()) return false;
    const std::streamsize ready = std::max<std::streamsize>(1, source_->in_avail());
    block->resize(static_cast<std::size_t>(std::min<std::streamsize>(ready, 64 * 1024)));
    block->resize(static_cast<std::size_t>(source_->sgetn(block->data(), block->size())));
    return true;
  }

 private:
  std::streambuf* source_;
};

// Hands the script's blocks on to the file and, line by line, to the diagram.
class DiagramTee : public Sink {
 public:
  DiagramTee(Sink* file, DiagramReader* diagram) : file_(file), diagram_(diagram) {}
  bool write(const char* data, std::size_t size) override {
    diagram_->text(std::string_view(data, size));
    return file_->write(data, size);
  }
  bool flush() override { return file_->flush(); }

 private:
  Sink* file_;
  DiagramReader* diagram_;
};

class Dialogue {
 public:
  Dialogue(std::istream& in, std::ostream& out, std::ostream& err)
      : in_(in.rdbuf()), out_(out), err_(err) {}

  int run(const DialogueSetup& setup);

 private:
  // Everything written so far is handed to the file before a question, so that a full disk is
  // found before the user answers more.
  bool ask(const char* question) {
    if (writer_ && !writer_->flush()) return false;
    show(out_, question);
    return true;
  }
  void refuse(const std::string& problem) { say(err_, "ldsgen: " + problem); }
  void warn(const std::vector<std::string>& warnings) {
    for (const std::string& warning : warnings) say(err_, "ldsgen: warning: " + warning);
  }
  int input_ended(const char* answer) {
    say(err_, std::string("ldsgen: input ended before the ") + answer + " was given");
    return 1;
  }
  int write_failed(const std::string& why) {
    say(err_, "ldsgen: cannot write script file '" + printable(script_name_) + "': " + why);
    return 1;
  }
  // Asks until a file name is taken. False at end of input.
  bool ask_file_name(const char* question, FileRole role, std::string* name);
  int usage_error(const std::string& problem);
  // Why an answer given beforehand is refused; empty when all are taken.
  std::string given_problem(const DialogueSetup& setup);
  // Why a count is refused beyond its reading: names too long, a script that can't fit.
  std::string count_problem(const Model& model, const std::string& data_file,
                            std::int32_t occasions);

  StreamInput in_;
  std::ostream& out_;
  std::ostream& err_;
  std::string script_name_;
  std::unique_ptr<ScriptFile> script_;
  std::unique_ptr<DiagramTee> tee_;
  std::unique_ptr<ScriptWriter> writer_;
};

bool Dialogue::ask_file_name(const char* question, FileRole role, std::string* name) {
  RawAnswer answer;
  for (;;) {
    show(out_, question);
    if (!read_answer(in_, &answer)) return false;
    FileName checked = check_file_name(answer, role);
    std::string line;
    if (!checked.problem.empty()) {
      refuse(checked.problem);  // a word refused for its own sake: nothing more is dropped
    } else if (blank_in_name(in_, answer, &line)) {
      refuse(blank_problem(role, line));
    } else {
      *name = std::move(checked.name);
      return true;
    }
  }
}

// Why a count that reads well is refused all the same: it makes a chosen name longer than Mplus
// allows, leaves an observed variable out of the data file's columns, or makes a script larger
// than the room where it goes.
std::string Dialogue::count_problem(const Model& model, const std::string& data_file,
                                    std::int32_t occasions) {
  if (std::string problem = model_count_problem(model, occasions); !problem.empty()) return problem;
  const std::optional<std::uint64_t> free = script_->free_space();
  if (!free) return "";
  const ScriptSize size = script_size(model, data_file, occasions);
  const std::uint64_t bytes = size.bytes + (script_->crlf() ? size.lines : 0);
  if (bytes <= *free) return "";
  return "a script of " + std::to_string(occasions) + " occasions takes " + grouped(bytes) +
         " bytes, and only " + grouped(*free) + " bytes are free where '" +
         printable(script_name_) + "' goes: give fewer occasions";
}

int Dialogue::usage_error(const std::string& problem) {
  say(err_, "ldsgen: " + problem);
  say(err_, kTryHelp);
  return 2;
}

std::string Dialogue::given_problem(const DialogueSetup& s) {
  return judge({s.script, s.model, s.data, s.occasions, s.variant}, Given::kArguments).first();
}

int Dialogue::run(const DialogueSetup& setup) {
  if (const std::string problem = given_problem(setup); !problem.empty())
    return usage_error(problem);
  for (;;) {
    if (setup.script) {
      script_name_ = file_name_argument(*setup.script, FileRole::kScript).name;
    } else if (!ask_file_name("Please input the Mplus script file name: ", FileRole::kScript,
                              &script_name_)) {
      return input_ended("script file name");
    }
    if (const std::string problem = setup.reserved ? setup.reserved(script_name_) : "";
        !problem.empty()) {
      if (setup.script) return usage_error(problem);
      refuse(problem + "; give another name");
      continue;
    }
    OpenedScript opened = setup.create(script_name_);
    for (const std::string& note : opened.notes) refuse(note);
    if (opened.status == OpenedScript::kOpened) {
      script_ = std::move(opened.file);
      break;
    }
    const std::string problem =
        opened.status == OpenedScript::kFailed
            ? "cannot create script file '" + printable(script_name_) + "': " + opened.why
            : "'" + printable(script_name_) + "' is not an ldsgen script and is left as it is";
    if (setup.script) return usage_error(problem);
    refuse(problem + "; give another name");
  }
  Sink* sink = &script_->sink();
  if (setup.diagram) {
    tee_ = std::make_unique<DiagramTee>(sink, setup.diagram);
    sink = tee_.get();
  }
  writer_ = std::make_unique<ScriptWriter>(*sink);
  ScriptWriter& w = *writer_;
  write_preamble(w);

  Model model = setup.variant;
  ModelKind& kind = model.kind;
  if (setup.model) {
    kind = *model_argument(*setup.model);
  } else {
    if (!ask("Univariate model (0) or bivariate model (1)? Type 0 or 1"))
      return write_failed(w.error());
    std::int32_t code = 0;
    for (;;) {
      ReadInteger read = read_integer(in_, &code);
      if (read == ReadInteger::kEndOfInput) return input_ended("model code");
      if (read == ReadInteger::kNumber && (code == 0 || code == 1)) break;
      show(out_, "Wrong code for model, only 0 (univariate) and 1 (bivaraite) can be accepted!");
      show(out_, "Input model code again...");
    }
    kind = static_cast<ModelKind>(code);
    if (const std::string problem = model_problem(model); !problem.empty())
      return usage_error(problem);
  }

  if (!w.flush()) return write_failed(w.error());  // as ask() does before every question
  std::string data_file, data_given;
  if (setup.data) {
    data_file = file_name_argument(*setup.data, FileRole::kData).name;
  } else if (!ask_file_name("Please input the name of the data file: ", FileRole::kData,
                            &data_file)) {
    return input_ended("data file name");
  }
  data_given = data_file;
  std::vector<std::string> warnings = data_name_warnings(data_file);
  if (setup.encode) data_file = setup.encode(data_file, &warnings);
  warn(warnings);
  write_data_section(w, data_file);

  std::int32_t occasions = 0;
  if (setup.occasions) {
    occasions = occasions_field(*setup.occasions).value;
    if (const std::string problem = count_problem(model, data_file, occasions); !problem.empty())
      return usage_error(problem);
  } else {
    for (;;) {
      if (!ask("How many occasions do you have in your data?")) return write_failed(w.error());
      std::string word;
      ReadInteger read = read_integer(in_, &occasions, &word);
      if (read == ReadInteger::kEndOfInput) return input_ended("number of occasions");
      std::string problem = occasions_problem(read, occasions, word);
      if (problem.empty()) problem = count_problem(model, data_file, occasions);
      if (problem.empty()) break;
      refuse(problem);
    }
  }
  warn(occasions_warnings(model, occasions));
  if (setup.read_data) {
    // The script is the same whatever the data file holds: what is wrong with it is only said.
    const std::string path = data_path(script_name_, data_given);
    const DataSample sample = check_data(setup.read_data(path), model, occasions);
    for (const std::string& warning : sample.warnings)
      say(err_, "ldsgen: warning: " + printable(path) + ": " + printable(warning));
    for (const std::string& advice : column_options(sample, model, occasions))
      say(err_, "ldsgen: " + printable(path) + ": " + printable(advice));
  }

  write_model_sections(w, model, occasions);
  if (!w.flush()) return write_failed(w.error());
  std::string why;
  if (!script_->commit(&why)) return write_failed(why);
  if (setup.taken) *setup.taken = {model, data_given, occasions};
  if (!setup.quiet) {
    say(err_, "ldsgen: wrote " + printable(script_name_) + ": " +
                  (kind == ModelKind::Univariate ? "univariate" : "bivariate") + " model, " +
                  std::to_string(occasions) + " occasions, " +
                  std::to_string(script_size(model, data_file, occasions).lines) + " lines");
  }
  return 0;
}

}  // namespace

void say(std::ostream& err, std::string line) {
  line += '\n';
  err.write(line.data(), static_cast<std::streamsize>(line.size()));
  err.flush();
}

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err,
                 const DialogueSetup& setup) {
  return Dialogue(in, out, err).run(setup);
}

int run_dialogue(std::istream& in, std::ostream& out, std::ostream& err,
                 const CreateScript& create) {
  DialogueSetup setup;
  setup.create = create;
  return run_dialogue(in, out, err, setup);
}

}  // namespace ldsgen
