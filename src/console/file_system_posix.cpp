#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "answers.h"
#include "file_system.h"
#include "output_file.h"

namespace ldsgen {

int stat_file(const std::string& path, FileStatus* status) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return -1;
  status->type = S_ISREG(st.st_mode)   ? FileStatus::kRegular
                 : S_ISDIR(st.st_mode) ? FileStatus::kFolder
                                       : FileStatus::kOther;
  status->mode = static_cast<int>(st.st_mode & 07777);
  return 0;
}
int open_file(const std::string& path, int flags) {
  return open(path.c_str(), flags | O_CLOEXEC, 0666);
}
int close_file(int fd) {
  return close(fd);
}
long write_file(int fd, const char* data, std::size_t size, bool) {
  return write(fd, data, size);
}
long read_file(int fd, char* data, std::size_t size) {
  return read(fd, data, size);
}
int sync_file(int fd) {
  return fsync(fd);
}
bool writable(const std::string& path) {
  return access(path.c_str(), W_OK) == 0;
}
int remove_file(const std::string& path) {
  return unlink(path.c_str());
}
const int kTextMode = 0;
const int kReadMode = O_RDONLY;
const bool kCrLf = false;

namespace {

// Names are at most 4096 bytes, and a temporary name adds a few dozen.
char g_temp[2 * kMaxFileName];
volatile std::sig_atomic_t g_temp_set = 0;

}  // namespace

void remember_temp(const std::string& path, int) {
  if (path.size() >= sizeof g_temp) return;
  std::copy(path.c_str(), path.c_str() + path.size() + 1, g_temp);
  g_temp_set = 1;
}

void forget_temp() {
  g_temp_set = 0;
}

std::string machine_name() {
  char buf[256] = {};
  return gethostname(buf, sizeof buf - 1) == 0 ? buf : "";
}

unsigned long process_id() {
  return static_cast<unsigned long>(getpid());
}
bool process_ended(unsigned long pid) {
  return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  return names;
}

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// The program ends here, so no coverage data is written for these lines; the end-to-end tests
// send the signals and check that the temporary file is gone.
// GCOVR_EXCL_START
extern "C" void on_signal(int sig) {
  if (g_temp_set) unlink(g_temp);
  signal(sig, SIG_DFL);
  raise(sig);
}
// GCOVR_EXCL_STOP

}  // namespace

// Signals that the user or the shell had set to be ignored stay ignored.
void catch_signals() {
  static bool caught = false;
  if (caught) return;
  caught = true;
  for (int sig : kSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
      struct sigaction now {};
      now.sa_handler = on_signal;
      sigemptyset(&now.sa_mask);
      sigaction(sig, &now, nullptr);
    }
  }
}

namespace {

// The signals held back while the script takes its place, so that none can strike between the
// rename and forgetting the temporary name; holds do not nest.
sigset_t g_held;

}  // namespace

SignalsHeld::SignalsHeld() {
  sigset_t all;
  sigemptyset(&all);
  for (int sig : kSignals) sigaddset(&all, sig);
  sigprocmask(SIG_BLOCK, &all, &g_held);
}

SignalsHeld::~SignalsHeld() {
  sigprocmask(SIG_SETMASK, &g_held, nullptr);
}

std::string unique_temp(const std::string& base, int* fd) {
  std::string path = base + "XXXXXX.tmp";
  *fd = mkostemps(path.data(), 4, O_CLOEXEC);
  return path;
}

bool replace(const std::string& from, const std::string& to) {
  return rename(from.c_str(), to.c_str()) == 0;
}

// Gives the file its name only where no file has it: false, with errno EEXIST, where one has.
bool place(const std::string& from, const std::string& to) {
#ifdef __linux__
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
#endif
  // GCOVR_EXCL_START: file systems without that rename, which the tests' disks all have.
  // A hard link fails where the name is taken.
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    return true;
  }
  if (errno == EEXIST) return false;
  // Nor hard links (FAT): a look just before the rename is the best there is.
  struct stat st {};
  if (lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return replace(from, to);
  // GCOVR_EXCL_STOP
}

std::optional<std::uint64_t> free_bytes(const std::string& folder) {
  struct statvfs fs {};
  if (statvfs(folder.c_str(), &fs) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
}

// A device or a FIFO, or a folder, which is not replaced but opened (and a folder refused).
bool leads_to_device(const std::string& name) {
  struct stat st {};
  return stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// The file a chain of symbolic links ends at, so that the links stay and their target is
// replaced.
std::string resolve_links(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
    const ssize_t size = readlink(path.c_str(), target.data(), target.size());
    if (size < 0 || static_cast<std::size_t>(size) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(size));
    const std::size_t slash = path.rfind('/');
    path = target.front() == '/' || slash == std::string::npos ? target
                                                               : path.substr(0, slash + 1) + target;
  }
  return path;
}

// A file is its device and its number, through every link and name; one not there yet, its
// folder's and its own name.
std::string identity(const std::string& name) {
  const std::string target = resolve_links(name);
  struct stat st {};
  if (stat(target.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  if (stat(folder.c_str(), &st) == 0)
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "/" +
           target.substr(slash + 1);
  return target;
}

int new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~static_cast<int>(mask);
}

void set_mode(int fd, int mode) {
  fchmod(fd, static_cast<mode_t>(mode));
}

void open_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    // The lowest free descriptor is this one, as those below it are open.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF)
      open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  }
}

}  // namespace ldsgen
