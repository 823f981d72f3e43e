/*
 * Splits free-format text into values at blanks, tabs, commas and line ends, handing each value,
 * empty field and line end to a FreeFormatReader in text order. A value cut by a block's end waits
 * in the splitter for the next block or end(), so one splitter must get a file's blocks in order.
 */
#include "free_format.h"

#include "characters.h"

namespace ldsgen {

bool FreeFormatSplitter::text(std::string_view block, FreeFormatReader* to, bool last) {
  std::size_t begin = 0;
  // The text's end, where it ends with this block, ends its last line.
  for (std::size_t i = 0; i < block.size() + (last ? 1 : 0); ++i) {
    const char c = i < block.size() ? block[i] : '\n';
    if (!is_blank(c) && c != ',' && c != '\n') continue;
    std::string_view value = block.substr(begin, i - begin);
    // A value begun in an earlier block is joined to its rest; the view then points into partial_,
    // which is cleared once the reader has taken it.
    if (!partial_.empty()) value = partial_.append(value);
    begin = i + 1;
    if (!value.empty()) {
      comma_ = false;
      const bool more = to->value(value);
      partial_.clear();
      if (!more) return false;
    }
    // A second comma with no value since the first, blanks aside, is an empty field: in 1,,3 the
    // second comma calls empty_field once.
    if (c == ',' && comma_) to->empty_field();
    if (c == ',') comma_ = true;
    if (c != '\n') continue;
    comma_ = false;
    to->line_end(i);
  }
  // A value a block ends inside waits for the rest; values are short.
  if (begin < block.size() && partial_.size() < 4096) partial_.append(block.substr(begin));
  return true;
}

void FreeFormatSplitter::end(FreeFormatReader* to) {
  if (!partial_.empty()) to->value(partial_);
  partial_.clear();
}

namespace {

class LineReader : public FreeFormatReader {
 public:
  explicit LineReader(FreeFormatLine* line) : line_(line) {}
  bool value(std::string_view value) override {
    line_->values.push_back(value);
    return true;
  }
  void empty_field() override { line_->empty.push_back(line_->values.size()); }
  void line_end(std::size_t) override {}

 private:
  FreeFormatLine* line_;
};

}  // namespace

FreeFormatLine free_format_line(std::string_view line) {
  FreeFormatLine split;
  LineReader reader(&split);
  FreeFormatSplitter().text(line, &reader, true);
  return split;
}

}  // namespace ldsgen
