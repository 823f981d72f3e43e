#include "output_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "answers.h"
#include "compare.h"
#include "data_file.h"
#include "file_system.h"
#include "fit_tables.h"
#include "lavaan_writer.h"
#include "mplus_sections.h"
#include "path_diagram.h"
#include "piece_writer.h"
#include "power_run.h"
#include "svg.h"

namespace ldsgen {

namespace {

std::string reason() {
  return std::strerror(errno);
}

// Temporary names carry the host and the process, so that a later run can tell the leftovers
// of a run that was killed from the file of a run that is still going.
std::string host_name() {
  std::string host = machine_name();
  for (char& c : host)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  return host.empty() ? "host" : host.substr(0, 64);
}
// The folder a path names a file in, and the file's own name.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}
std::string file_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary name must stay within the length the system allows a file name: only the first
// part of a long target's own name goes into it. Then the host and the process.
std::string temp_prefix(const std::string& target, const std::string& host) {
  constexpr std::size_t kKeep = 160;
  const std::string file = file_of(target);
  return target.substr(0, target.size() - file.size()) + file.substr(0, kKeep) + ".ldsgen-" + host +
         "-";
}

// Removes the temporary files that runs on this host left beside the target when they were
// killed (or the power failed) before they could, and says which.
void remove_leftovers(const std::string& target, std::vector<std::string>* notes) {
  const std::string prefix = file_of(temp_prefix(target, host_name()));
  const std::string folder = folder_of(target);
  for (const std::string& name : files_in(folder)) {
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 5 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    // A process number of up to nine digits; anything else is not a name of ours.
    const std::size_t digits = name.find_first_not_of("0123456789", prefix.size());
    if (digits == prefix.size() || digits > prefix.size() + 9 || name[digits] != '-') continue;
    const unsigned long pid = std::stoul(name.substr(prefix.size(), digits - prefix.size()));
    if (pid == process_id() || !process_ended(pid)) continue;
    const std::string path = target.substr(0, target.size() - file_of(target).size()) + name;
    if (remove_file(path) == 0)
      notes->push_back("removed '" + printable(path) +
                       "', left by an ldsgen run that ended before it was done");
  }
}

// The name a complete script is kept under when its own was taken meanwhile: "growth-1.inp".
bool place_beside(const std::string& temp, const std::string& target, std::string* kept) {
  const std::string file = file_of(target);
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0) dot = file.size();
  const std::size_t at = target.size() - file.size() + dot;
  for (int k = 1; k < 1000; ++k) {
    *kept = target.substr(0, at) + "-" + std::to_string(k) + target.substr(at);
    const bool placed = place(temp, *kept);
    if (placed || errno != EEXIST) return placed;
  }
  return false;  // GCOVR_EXCL_LINE: a thousand names taken
}

// The writer hands over 64 KiB blocks, so this passes them straight to the system, with nothing
// buffered here that could be lost.
class DescriptorSink : public Sink {
 public:
  DescriptorSink(int fd, bool crlf) : fd_(fd), crlf_(crlf) {}

  bool write(const char* data, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const long k = write_file(fd_, data + done, size - done, crlf_);
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) return false;
      done += static_cast<std::size_t>(k);
    }
    return true;
  }

 private:
  int fd_;
  bool crlf_;
};

// What a file is written as: which existing files it may replace (those ldsgen wrote, of the
// same kind), and whether its lines end with CR LF on Windows.
struct Kind {
  bool (*ours)(std::string_view start);
  bool crlf;
};
const Kind kScript{is_ldsgen_script, kCrLf};
const Kind kSvg{is_ldsgen_svg, false};
const Kind kLavaan{is_ldsgen_lavaan, kCrLf};
const Kind kEstimates{is_estimates_csv, false};
const Kind kMeasures{is_measures_csv, false};
const Kind kParameters{is_parameters_csv, false};
const Kind kPower{is_power_csv, false};
const Kind kComparison{is_comparison_csv, false};
const Kind kTests{is_tests_csv, false};

// Reads at most `most` bytes from the start of a file, and says whether that was all of it.
// False, with errno set, if it can't be opened; `failed` when it could not be read.
bool read_prefix(const std::string& path, std::size_t most, std::string* text, bool* whole,
                 bool* failed) {
  const int fd = open_file(path, kReadMode);
  if (fd < 0) return false;
  text->assign(most + 1, '\0');  // a byte more says whether there is more
  std::size_t size = 0;
  long k = 0;
  while (size <= most) {
    k = read_file(fd, text->data() + size, most + 1 - size);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) break;
    size += static_cast<std::size_t>(k);
  }
  const int error = errno;
  close_file(fd);
  errno = error;
  *failed = k < 0;
  *whole = size <= most;
  text->resize(std::min(size, most));
  return true;
}

// Reads the start of an existing file for the guard. False, with errno set, if it can't be
// opened or read: a file that fails to be read is never taken for an empty one.
bool read_start(const std::string& path, std::string* start) {
  bool whole = false, failed = false;
  return read_prefix(path, std::max(kScriptStart, kSvgStart), start, &whole, &failed) && !failed;
}

// Reached only when the disk fails fsync or close, or a rename fails for another reason than a
// name taken meanwhile, which no test here can bring about.
// GCOVR_EXCL_START
bool failed_because(std::string* why) {
  *why = reason();
  return false;
}
// GCOVR_EXCL_STOP

// A script written to a temporary file, which takes the target's place at commit(): where the
// target held a script, if it still does; where it was free, only if it still is. Else the
// script is kept under a new name beside it, and nothing is replaced.
class TempScript : public ScriptFile {
 public:
  TempScript(int fd, std::string temp, std::string target, int mode, bool existed, Kind kind)
      : fd_(fd),
        temp_(std::move(temp)),
        target_(std::move(target)),
        mode_(mode),
        existed_(existed),
        kind_(kind),
        sink_(fd, kind.crlf) {
    remember_temp(temp_, fd_);
  }
  ~TempScript() override {
    if (fd_ >= 0) close_file(fd_);
    if (!gone_) {
      remove_file(temp_);
      forget_temp();
    }
  }
  Sink& sink() override { return sink_; }
  std::optional<std::uint64_t> free_space() const override {
    return free_bytes(folder_of(target_));
  }
  bool crlf() const override { return kCrLf; }

  bool commit(std::string* why) override {
    set_mode(fd_, mode_);
    // On disk before the rename, so that a power cut leaves the old file or the new one.
    const bool stored = sync_file(fd_) == 0 && close_file(fd_) == 0;
    fd_ = -1;
    if (!stored) return failed_because(why);
    SignalsHeld held;
    // A file may have taken the name while the questions were answered: it is replaced only if
    // it is a script too (another run's), as when the name was given.
    bool placed = !existed_ && place(temp_, target_);
    if (!placed && (existed_ || errno == EEXIST)) {
      std::string start;
      if (read_start(target_, &start)) {
        placed = kind_.ours(start) && replace(temp_, target_);
        if (!kind_.ours(start)) errno = EEXIST;
      } else if (errno == ENOENT) {
        placed = place(temp_, target_);  // gone meanwhile: the name is free again
      } else {
        return failed_because(why);  // a file that can't be read is left as it is
      }
    }
    if (placed) forget_temp();
    gone_ = placed;
    if (placed || errno != EEXIST) return placed || failed_because(why);
    std::string kept;
    gone_ = place_beside(temp_, target_, &kept);
    if (gone_) forget_temp();
    *why =
        "a file that is not an ldsgen script took its name while the questions were "
        "answered, and is left as it is; " +
        (gone_ ? "the script is kept as '" + printable(kept) + "'"
               : "the script could not be kept: " + reason());
    return false;
  }

 private:
  int fd_;
  std::string temp_, target_;
  int mode_;
  bool existed_;
  Kind kind_;
  bool gone_ = false;  // the temporary file has a name of its own now
  DescriptorSink sink_;
};

// A device or a FIFO, which can't be replaced, only written.
class DirectScript : public ScriptFile {
 public:
  DirectScript(int fd, Kind kind) : fd_(fd), sink_(fd, kind.crlf) {}
  ~DirectScript() override {
    if (fd_ >= 0) close_file(fd_);
  }
  Sink& sink() override { return sink_; }
  bool commit(std::string* why) override {
    const bool closed = close_file(fd_) == 0;
    fd_ = -1;
    if (!closed) *why = reason();
    return closed;
  }

 private:
  int fd_;
  DescriptorSink sink_;
};

OpenedScript failed() {
  OpenedScript result;
  result.why = reason();
  return result;
}

OpenedScript opened(std::unique_ptr<ScriptFile> file) {
  OpenedScript result;
  result.status = OpenedScript::kOpened;
  result.file = std::move(file);
  return result;
}

}  // namespace

namespace {

OpenedScript open_output(const std::string& name, Kind kind) {
  // A device or a pipe, even one reached through links (/dev/stderr, /dev/fd/3), is written
  // directly: it is decided by what the name leads to, not by what a link says.
  if (leads_to_device(name)) {
    const int fd = open_file(name, O_WRONLY | O_CREAT | O_TRUNC | kTextMode);
    return fd < 0 ? failed() : opened(std::make_unique<DirectScript>(fd, kind));
  }
  const std::string target = resolve_links(name);
  FileStatus st;
  int mode = 0666;
  const bool existed = stat_file(target, &st) == 0;
  if (existed) {
    std::string start;
    if (!read_start(target, &start)) return failed();
    if (!kind.ours(start)) {
      OpenedScript refused;
      refused.status = OpenedScript::kNotAScript;
      return refused;
    }
    if (!writable(target)) return failed();
    mode = st.mode;
  } else if (errno != ENOENT) {
    return failed();  // a loop of links, a folder that can't be searched
  } else {
    mode = new_file_mode();
  }
  std::vector<std::string> notes;
  remove_leftovers(target, &notes);
  catch_signals();
  int fd = -1;
  std::string temp =
      unique_temp(temp_prefix(target, host_name()) + std::to_string(process_id()) + "-", &fd);
  if (fd < 0) return failed();
  OpenedScript result =
      opened(std::make_unique<TempScript>(fd, std::move(temp), target, mode, existed, kind));
  result.notes = std::move(notes);
  return result;
}

}  // namespace

namespace {

OpenedScript check_output(const std::string& name, const Kind& kind) {
  OpenedScript result;
  // A device or a pipe is not opened to be checked: a pipe would wait for its reader.
  if (leads_to_device(name)) {
    result.status = writable(name) ? OpenedScript::kOpened : OpenedScript::kFailed;
    if (result.status == OpenedScript::kFailed) result.why = reason();
    return result;
  }
  const std::string target = resolve_links(name);
  FileStatus st;
  std::string start;
  if (stat_file(target, &st) != 0) {
    if (errno != ENOENT) return failed();
    // Not there: its folder must take a new file.
    if (!writable(folder_of(target))) return failed();
  } else if (!read_start(target, &start) || !writable(target)) {
    return failed();
  } else if (!kind.ours(start)) {
    result.status = OpenedScript::kNotAScript;
    return result;
  }
  result.status = OpenedScript::kOpened;
  return result;
}

}  // namespace

OpenedScript check_output_file(const std::string& name, bool svg) {
  return check_output(name, svg ? kSvg : kLavaan);
}

OpenedScript check_estimates_file(const std::string& name) {
  return check_output(name, kEstimates);
}

OpenedScript check_measures_file(const std::string& name) {
  return check_output(name, kMeasures);
}

OpenedScript check_parameters_file(const std::string& name) {
  return check_output(name, kParameters);
}

OpenedScript check_power_file(const std::string& name) {
  return check_output(name, kPower);
}

OpenedScript check_comparison_file(const std::string& name) {
  return check_output(name, kComparison);
}

OpenedScript check_tests_file(const std::string& name) {
  return check_output(name, kTests);
}

std::string file_identity(const std::string& name) {
  return identity(name);
}

OpenedScript open_script_file(const std::string& name) {
  return open_output(name, kScript);
}

OpenedScript open_svg_file(const std::string& name) {
  return open_output(name, kSvg);
}

OpenedScript open_lavaan_file(const std::string& name) {
  return open_output(name, kLavaan);
}

OpenedScript open_estimates_file(const std::string& name) {
  return open_output(name, kEstimates);
}

OpenedScript open_measures_file(const std::string& name) {
  return open_output(name, kMeasures);
}

OpenedScript open_parameters_file(const std::string& name) {
  return open_output(name, kParameters);
}

OpenedScript open_power_file(const std::string& name) {
  return open_output(name, kPower);
}

OpenedScript open_comparison_file(const std::string& name) {
  return open_output(name, kComparison);
}

OpenedScript open_tests_file(const std::string& name) {
  return open_output(name, kTests);
}

DataBeginning read_data_beginning(const std::string& path) {
  DataBeginning data;
  FileStatus st;
  if (stat_file(path, &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return data;  // not there (yet): nothing to check
    data.why = reason();
  } else if (st.type == FileStatus::kFolder) {
    data.why = "it is a folder";
  } else if (st.type != FileStatus::kRegular) {
    return data;  // a device or a pipe is read by Mplus alone: reading it here would take its data
  } else {
    bool failed = false;
    if (read_prefix(path, kDataBytes, &data.text, &data.whole, &failed) && !failed) {
      data.status = DataBeginning::kRead;
      return data;
    }
    // Reached only when a regular file that stat() found can't be opened or read, which no
    // test run as root can bring about.
    data.why = reason();  // GCOVR_EXCL_LINE
    data.text.clear();    // GCOVR_EXCL_LINE
  }
  data.status = DataBeginning::kUnreadable;
  return data;
}

}  // namespace ldsgen
