#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "answers.h"
#include "file_system.h"
#include "output_file.h"
#include "utf16.h"

namespace ldsgen {

namespace {

// The C runtime's errno for what Windows says went wrong, where it has one that says more.
void set_errno_from_windows() {
  switch (GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_ACCESS_DENIED:
      errno = EACCES;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      errno = ENOENT;
      break;
    default:
      errno = EIO;
  }
}

}  // namespace

int stat_file(const std::string& path, FileStatus* status) {
  struct _stat64 st {};
  if (_wstat64(wide(path).c_str(), &st) != 0) return -1;
  status->type = (st.st_mode & _S_IFMT) == _S_IFREG   ? FileStatus::kRegular
                 : (st.st_mode & _S_IFMT) == _S_IFDIR ? FileStatus::kFolder
                                                      : FileStatus::kOther;
  status->mode = 0;
  return 0;
}
int open_file(const std::string& path, int flags) {
  int fd = -1;
  _wsopen_s(&fd, wide(path).c_str(), flags, _SH_DENYNO, _S_IREAD | _S_IWRITE);
  return fd;
}
int close_file(int fd) {
  return _close(fd);
}
// Written with WriteFile, whose reason for a failure (a full disk) the C runtime's _write loses.
// A script is text: its lines end with CR LF, as every Windows program expects.
long write_file(int fd, const char* data, std::size_t size, bool crlf) {
  if (!crlf) {
    DWORD wrote = 0;
    const HANDLE raw = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (WriteFile(raw, data, chunk, &wrote, nullptr) && wrote > 0) return static_cast<long>(wrote);
    set_errno_from_windows();
    return -1;
  }
  std::string text;
  text.reserve(size + size / 16);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') text += '\r';
    text += data[i];
  }
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD wrote = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    if (!WriteFile(file, text.data() + done, chunk, &wrote, nullptr) || wrote == 0) {
      set_errno_from_windows();
      return -1;
    }
    done += wrote;
  }
  return static_cast<long>(size);
}
long read_file(int fd, char* data, std::size_t size) {
  return _read(fd, data, static_cast<unsigned>(size));
}
int sync_file(int fd) {
  return _commit(fd);
}
bool writable(const std::string& path) {
  return _waccess(wide(path).c_str(), 2) == 0;
}
int remove_file(const std::string& path) {
  return _wremove(wide(path).c_str());
}
const int kTextMode = _O_BINARY;  // write_file ends the lines itself
const int kReadMode = _O_RDONLY | _O_BINARY;
const bool kCrLf = true;

namespace {

// Names are at most 4096 bytes, and a temporary name adds a few dozen.
wchar_t g_temp[2 * kMaxFileName];
volatile std::sig_atomic_t g_temp_set = 0;
int g_temp_fd = -1;

}  // namespace

void remember_temp(const std::string& path, int fd) {
  const std::wstring name = wide(path);
  if (name.size() >= sizeof g_temp / sizeof g_temp[0]) return;
  std::copy(name.c_str(), name.c_str() + name.size() + 1, g_temp);
  g_temp_fd = fd;
  g_temp_set = 1;
}

void forget_temp() {
  g_temp_set = 0;
}

std::string machine_name() {
  wchar_t buf[MAX_COMPUTERNAME_LENGTH + 1];
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(buf, &size) ? utf8(std::wstring(buf, size)) : "";
}

unsigned long process_id() {
  return GetCurrentProcessId();
}
bool process_ended(unsigned long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
  CloseHandle(process);
  return ended;
}
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(wide(folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(utf8(found.cFileName));
  while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

namespace {

// Runs on a thread of its own when Ctrl-C or Ctrl-Break is pressed or the console is closed;
// returning FALSE lets Windows end the program as usual.
BOOL WINAPI on_console_event(DWORD) {
  if (g_temp_set) {
    _close(g_temp_fd);  // Windows removes no file that is still open
    DeleteFileW(g_temp);
  }
  return FALSE;
}

}  // namespace

void catch_signals() {
  static const bool caught = SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
  static_cast<void>(caught);
}

// Holds nothing back: after the rename the console handler finds no file under the temporary
// name to delete.
SignalsHeld::SignalsHeld() {}
SignalsHeld::~SignalsHeld() {}

std::string unique_temp(const std::string& base, int* fd) {
  static unsigned long seed = GetCurrentProcessId() ^ static_cast<unsigned long>(GetTickCount64());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = base;
    for (int k = 0; k < 6; ++k) {
      seed = seed * 1103515245u + 12345u;
      path += kLetters[(seed >> 16) % 36];
    }
    path += ".tmp";
    *fd = open_file(path, _O_CREAT | _O_EXCL | _O_WRONLY | kTextMode);
    if (*fd >= 0 || errno != EEXIST) return path;
  }
  return "";
}

bool replace(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return true;
  set_errno_from_windows();
  return false;
}

// Gives the file its name only where no file has it: false, with errno EEXIST, where one has.
bool place(const std::string& from, const std::string& to) {
  if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  set_errno_from_windows();
  return false;
}

std::optional<std::uint64_t> free_bytes(const std::string& folder) {
  ULARGE_INTEGER available;
  if (!GetDiskFreeSpaceExW(wide(folder).c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

// A device (NUL, CON, a pipe) is known by what Windows says of it when opened; _wstat64 fails
// on some.
bool leads_to_device(const std::string& name) {
  const HANDLE file =
      CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

// Windows' own links are not followed: the script takes the link's place, as the manual says.
std::string resolve_links(const std::string& name) {
  return name;
}
// Windows names a file in any case, through "." and "..": its full path in lower case.
std::string identity(const std::string& name) {
  std::wstring path(32768, L'\0');
  const DWORD n = GetFullPathNameW(wide(name).c_str(), 32768, path.data(), nullptr);
  if (n == 0 || n >= 32768) return name;
  path.resize(n);
  CharLowerBuffW(path.data(), n);
  return utf8(path);
}
int new_file_mode() {
  return 0666;
}
void set_mode(int, int) {}

// The console program's standard descriptors are its console's.
void open_standard_descriptors() {}

}  // namespace ldsgen
