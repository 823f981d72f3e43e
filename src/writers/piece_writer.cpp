#include "piece_writer.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace ldsgen {

namespace {

// A sink says no more than that it failed; the system's errno from the failed call is the best
// reason there is, and a sink in memory leaves none.
std::string system_reason() {
  return errno != 0 ? std::strerror(errno) : "the text was refused";
}

}  // namespace

Index::Index(std::int64_t value) : value_(value) {
  size_ = static_cast<unsigned char>(std::to_chars(digits_, digits_ + kWidth, value).ptr - digits_);
}

ScriptWriter::ScriptWriter(Sink& out) : out_(out), buffer_(new char[kCapacity + kOverhang]) {}

namespace {

// A counting writer hands nothing on.
class NoSink : public Sink {
 public:
  bool write(const char*, std::size_t) override { return true; }  // GCOVR_EXCL_LINE
};
NoSink g_no_sink;

}  // namespace

ScriptWriter::ScriptWriter(Counting) : out_(g_no_sink), counting_(true) {}

void ScriptWriter::append(std::string_view text) {
  while (!text.empty() && ok()) {
    if (used_ == kCapacity) drain();
    std::size_t n = std::min(text.size(), kCapacity - used_);
    std::memcpy(buffer_.get() + used_, text.data(), n);
    used_ += n;
    text.remove_prefix(n);
  }
}

#ifdef LDSGEN_SMALL_WRITER
void ScriptWriter::append_views(const std::string_view* views, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    if (counting_) {
      bytes_ += views[k].size();
    } else {
      append(views[k]);
    }
  }
}
#endif

void ScriptWriter::drain() {
  ++drains_;
  if (ok() && used_ > 0) {
    errno = 0;
    if (!out_.write(buffer_.get(), used_)) error_ = system_reason();
  }
  used_ = 0;
}

bool ScriptWriter::flush() {
  drain();
  if (ok()) {
    errno = 0;
    if (!out_.flush()) error_ = system_reason();
  }
  return ok();
}

}  // namespace ldsgen
