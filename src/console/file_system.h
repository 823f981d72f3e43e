// The calls on files, processes and signals that differ between POSIX and Windows, each written
// once for each in file_system_posix.cpp and file_system_win32.cpp; the console's files are
// handled on top of these alone. Names are UTF-8 on both.
#ifndef LDSGEN_FILE_SYSTEM_H_
#define LDSGEN_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ldsgen {

/// What a name leads to, as far as the console asks.
struct FileStatus {
  enum Type { kRegular, kFolder, kOther } type = kOther;
  int mode = 0;  // the permission bits, where the system has them
};
/// 0, or -1 with errno set (ENOENT where nothing has the name).
int stat_file(const std::string& path, FileStatus* status);

/// Added to the flags of open_file: text is written as given (write_file ends its lines), and
/// read as bytes.
extern const int kTextMode, kReadMode;
/// Whether a text file's lines end with CR LF here.
extern const bool kCrLf;

int open_file(const std::string& path, int flags);
int close_file(int fd);
/// Writes at most `size` bytes, with CR LF line ends where `crlf`; how many, or -1.
long write_file(int fd, const char* data, std::size_t size, bool crlf);
long read_file(int fd, char* data, std::size_t size);
/// On the disk, not only in the system's cache.
int sync_file(int fd);
bool writable(const std::string& path);
int remove_file(const std::string& path);

/// The temporary file a signal or a closed console must remove, kept where its handler can read
/// it safely.
void remember_temp(const std::string& path, int fd);
void forget_temp();
/// Removes the remembered temporary file when the program is interrupted or terminated.
void catch_signals();
/// Holds those signals back while it lives, where the system can.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

/// The machine's name as the system gives it; empty where it gives none.
std::string machine_name();
unsigned long process_id();
bool process_ended(unsigned long pid);
std::vector<std::string> files_in(const std::string& folder);

/// Makes a new file named `base`, six characters and ".tmp"; its name, with `fd` -1 on failure.
std::string unique_temp(const std::string& base, int* fd);
/// Renames over any file of that name.
bool replace(const std::string& from, const std::string& to);
/// Gives the file its name only where no file has it: false, with errno EEXIST, where one has.
bool place(const std::string& from, const std::string& to);
std::optional<std::uint64_t> free_bytes(const std::string& folder);
/// A device or a pipe, which is written directly rather than replaced.
bool leads_to_device(const std::string& name);
/// The file a chain of links ends at, where the system's links are followed.
std::string resolve_links(const std::string& name);
/// The same for every name of one file (through links, "./", "..").
std::string identity(const std::string& name);
/// The permission bits a new file gets here.
int new_file_mode();
void set_mode(int fd, int mode);

}  // namespace ldsgen

#endif  // LDSGEN_FILE_SYSTEM_H_
