/*
 * Windows versions of the console hooks, each working in UTF-16 at the system boundary and UTF-8
 * inside. Arguments come from the wide command line rather than argv. A console's input is read
 * through ConsoleBuf, which turns each line into UTF-8. Standard output is switched to binary. The
 * data name is converted to the ANSI code page, the one Mplus uses to open files.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// CommandLineToArgvW
#include <shellapi.h>

#include <iostream>

#include "console.h"
#include "utf16.h"

namespace ldsgen {

namespace {

// Reads the console a line at a time as UTF-16 and hands it on as UTF-8. Ctrl-Z at the start of
// a line ends the input, as it does for any Windows console program.
class ConsoleBuf : public std::streambuf {
 public:
  explicit ConsoleBuf(HANDLE in) : in_(in) {}

 protected:
  // Refills from one ReadConsoleW call of at most 4096 UTF-16 units and keeps the converted text
  // in text_, so the get area stays valid until the next refill. A failed read, zero units or a
  // Ctrl-Z (0x1A) as the first unit all end input.
  int_type underflow() override {
    wchar_t chars[4096];
    DWORD read = 0;
    if (!ReadConsoleW(in_, chars, 4096, &read, nullptr) || read == 0 || chars[0] == 0x1A)
      return traits_type::eof();
    text_ = utf8(std::wstring(chars, read));
    setg(text_.data(), text_.data(), text_.data() + text_.size());
    return traits_type::to_int_type(text_[0]);
  }

 private:
  HANDLE in_;
  std::string text_;
};

}  // namespace

std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** given = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  // Index 0 is the program's own name, so copying starts at 1; a null result from
  // CommandLineToArgvW gives an empty list.
  for (int i = 1; given && i < count; ++i) args.push_back(utf8(given[i]));
  LocalFree(given);
  return args;
}

void binary_output() {
  // Flushes first, so text already buffered in text mode goes out before the mode changes under
  // it.
  std::cout.flush();
  _setmode(_fileno(stdout), _O_BINARY);
}

std::unique_ptr<std::streambuf> console_input() {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails when standard input is a pipe or file; then no buffer is given and the
  // caller reads the bytes as they are.
  if (!GetConsoleMode(in, &mode)) return nullptr;
  // Switches output to UTF-8 only when input is a console, so the messages match the UTF-8 the
  // buffer hands on.
  SetConsoleOutputCP(CP_UTF8);
  return std::make_unique<ConsoleBuf>(in);
}

std::string data_name_for_mplus(const std::string& name, std::vector<std::string>* warnings) {
  const std::wstring text = wide(name);
  const int n = static_cast<int>(text.size());
  BOOL lacking = FALSE;
  // The first call, with no buffer, measures the bytes needed and the second fills them.
  // WC_NO_BEST_FIT_CHARS stops lacking characters from being mapped to look-alikes, so they become
  // the default character and set lacking.
  const int m = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), n, nullptr, 0,
                                    nullptr, &lacking);
  std::string bytes(static_cast<std::size_t>(m), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), n, bytes.data(), m, nullptr,
                      &lacking);
  if (lacking)
    warnings->push_back("the data file name holds characters that this Windows code page (" +
                        std::to_string(GetACP()) +
                        ") lacks, shown as '?' in the script: Mplus will not find the file; "
                        "give the file (or its folder) a name without them");
  return bytes;
}

}  // namespace ldsgen
