// velomar-fault-fs: a FUSE file system that passes every call through to a real folder, except
// the faults of its plan (support/fault_plan.h), which it reports one a line in its log as it
// brings them:
//
//   velomar-fault-fs BACKING MOUNTPOINT LOG READY_FD [FAULT...]
//
// Once mounted it writes a byte to READY_FD and closes it; it serves until it is unmounted
// (fusermount3 -u) or gets SIGTERM, SIGINT or SIGHUP, and then unmounts itself. The kernel caches
// neither names nor attributes, so that a change made in the backing folder is seen at once.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/fault_plan.h"

namespace {

struct Server {
  int root = -1;  // the backing folder
  std::string rootPath;
  FaultPlan plan;
  FILE* log = nullptr;
  std::map<std::string, int> listings;  // by folder: how often it was opened for listing
};

Server server;

// An open file: the backing descriptor, and the fault its close brings, if any.
struct OpenFile {
  int fd = -1;
  std::string path;
  int closeError = 0;  // 0: no fault for this file
  bool wrote = false;
};

// An open folder: its entries as listed at the open, "." and ".." first, and the fault of this
// listing, if any.
struct OpenFolder {
  std::string path;
  std::vector<std::pair<std::string, struct stat>> entries;
  bool listed = false;  // read from
  int failAfter = -1;   // entries delivered before the error; -1: no fault for this listing
  int error = 0;
};

// What is open when the session ends (a mount detached while in use gets no release for it),
// closed then.
std::set<OpenFile*> openFiles;
std::set<OpenFolder*> openFolders;

// The path below the mount point without its leading "/": "" for the mount point itself.
std::string Relative(const char* path) {
  return path[0] == '/' ? std::string(path + 1) : std::string(path);
}

// The same as the backing folder's *at calls take it.
std::string At(const char* path) {
  const std::string relative = Relative(path);
  return relative.empty() ? "." : relative;
}

std::string Full(const char* path) {
  const std::string relative = Relative(path);
  return relative.empty() ? server.rootPath : server.rootPath + "/" + relative;
}

int Result(int value) {
  return value < 0 ? -errno : 0;
}

OpenFile* FileOf(const fuse_file_info* fi) {
  return reinterpret_cast<OpenFile*>(fi->fh);
}

OpenFolder* FolderOf(const fuse_file_info* fi) {
  return reinterpret_cast<OpenFolder*>(fi->fh);
}

void Note(const std::string& line) {
  if (server.log == nullptr) return;
  std::fprintf(server.log, "%s\n", line.c_str());
  std::fflush(server.log);
}

// An event of the plan's log, when it asks for them.
void Event(const std::string& what, const std::string& path, const std::string& other = "") {
  if (server.plan.events) Note(what + " " + path + (other.empty() ? "" : " " + other));
}

// The result of a change, logged as an event when it was made.
int Changed(int result, const std::string& what, const char* path, const char* other = nullptr) {
  if (result == 0) Event(what, Relative(path), other != nullptr ? Relative(other) : "");
  return result;
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;      // the backing inodes: the layer under test checks identities
  config->hard_remove = 1;  // an unlinked open file goes at once, no .fuse_hidden names
  config->nullpath_ok = 1;  // calls on an open file use its descriptor
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* fi) {
  if (fi != nullptr) return Result(fstat(FileOf(fi)->fd, info));
  return Result(fstatat(server.root, At(path).c_str(), info, AT_SYMLINK_NOFOLLOW));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t n = readlinkat(server.root, At(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}

int MakeNode(const char* path, mode_t mode, dev_t device) {
  return Result(mknodat(server.root, At(path).c_str(), mode, device));
}

int MakeDir(const char* path, mode_t mode) {
  return Changed(Result(mkdirat(server.root, At(path).c_str(), mode)), "mkdir", path);
}

int Unlink(const char* path) {
  return Changed(Result(unlinkat(server.root, At(path).c_str(), 0)), "unlink", path);
}

int RemoveDir(const char* path) {
  return Changed(Result(unlinkat(server.root, At(path).c_str(), AT_REMOVEDIR)), "rmdir", path);
}

int SymLink(const char* target, const char* path) {
  return Result(symlinkat(target, server.root, At(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags) {
  return Changed(
      Result(renameat2(server.root, At(from).c_str(), server.root, At(to).c_str(), flags)),
      "rename", from, to);
}

int Link(const char* from, const char* to) {
  return Result(linkat(server.root, At(from).c_str(), server.root, At(to).c_str(), 0));
}

int Chmod(const char* path, mode_t mode, fuse_file_info* fi) {
  if (fi != nullptr) return Result(fchmod(FileOf(fi)->fd, mode));
  return Result(fchmodat(server.root, At(path).c_str(), mode, 0));
}

int Chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  if (fi != nullptr) return Result(fchown(FileOf(fi)->fd, uid, gid));
  return Result(fchownat(server.root, At(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}

int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (fi != nullptr) return Result(ftruncate(FileOf(fi)->fd, size));
  const int fd = openat(server.root, At(path).c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int result = Result(ftruncate(fd, size));
  close(fd);
  return result;
}

int UTimens(const char* path, const struct timespec times[2], fuse_file_info* fi) {
  if (fi != nullptr) {
    const int result = Result(futimens(FileOf(fi)->fd, times));
    if (result == 0) Event("utimens", FileOf(fi)->path);
    return result;
  }
  return Changed(Result(utimensat(server.root, At(path).c_str(), times, AT_SYMLINK_NOFOLLOW)),
                 "utimens", path);
}

// The handle of an opened backing file, with the close fault of its path.
int Adopt(const char* path, int fd, fuse_file_info* fi) {
  if (fd < 0) return -errno;
  auto* file = new OpenFile;
  openFiles.insert(file);
  file->fd = fd;
  file->path = Relative(path);
  for (const CloseFault& fault : server.plan.closes)
    if (fault.path == file->path) file->closeError = fault.error;
  fi->fh = reinterpret_cast<uint64_t>(file);
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  const int flags = fi->flags & ~(O_CREAT | O_EXCL | O_NOCTTY);
  return Adopt(path, openat(server.root, At(path).c_str(), flags | O_NOFOLLOW | O_CLOEXEC), fi);
}

int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  const int flags = fi->flags | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
  return Changed(Adopt(path, openat(server.root, At(path).c_str(), flags, mode), fi), "create",
                 path);
}

int Read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t n = pread(FileOf(fi)->fd, buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
  OpenFile* file = FileOf(fi);
  if (!file->wrote) Event("write", file->path);  // a handle's first write
  file->wrote = true;
  // Taken but never made: the close reports it.
  if (file->closeError != 0) return static_cast<int>(size);
  const ssize_t n = pwrite(file->fd, buffer, size, offset);
  return n < 0 ? -errno : static_cast<int>(n);
}

int StatFs(const char*, struct statvfs* info) {
  return Result(fstatvfs(server.root, info));
}

int Flush(const char*, fuse_file_info* fi) {
  OpenFile* file = FileOf(fi);
  if (file->closeError == 0 || !file->wrote) return 0;
  file->wrote = false;  // reported once
  Note("close " + file->path + " " + ErrnoName(file->closeError));
  return -file->closeError;
}

int Release(const char*, fuse_file_info* fi) {
  OpenFile* file = FileOf(fi);
  close(file->fd);
  openFiles.erase(file);
  delete file;
  return 0;
}

int Fsync(const char*, int dataOnly, fuse_file_info* fi) {
  OpenFile* file = FileOf(fi);
  const int result = Result(dataOnly ? fdatasync(file->fd) : fsync(file->fd));
  if (result == 0) Event("fsync", file->path);
  return result;
}

int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags) {
  return Result(lsetxattr(Full(path).c_str(), name, value, size, flags));
}

int GetXattr(const char* path, const char* name, char* value, size_t size) {
  const ssize_t n = lgetxattr(Full(path).c_str(), name, value, size);
  return n < 0 ? -errno : static_cast<int>(n);
}

int ListXattr(const char* path, char* list, size_t size) {
  const ssize_t n = llistxattr(Full(path).c_str(), list, size);
  return n < 0 ? -errno : static_cast<int>(n);
}

int RemoveXattr(const char* path, const char* name) {
  return Result(lremovexattr(Full(path).c_str(), name));
}

int OpenDir(const char* path, fuse_file_info* fi) {
  const int fd = openat(server.root, At(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    return -error;
  }
  auto* folder = new OpenFolder;
  folder->path = Relative(path);
  // The dots with their inodes: a reader skips an entry of inode 0.
  struct stat info = {};
  fstat(fd, &info);
  folder->entries.emplace_back(".", info);
  if (!folder->path.empty()) fstatat(fd, "..", &info, 0);
  folder->entries.emplace_back("..", info);
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    info = {};
    info.st_ino = entry->d_ino;
    info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    folder->entries.emplace_back(entry->d_name, info);
  }
  const int error = errno;
  closedir(dir);
  if (error != 0) {
    delete folder;
    return -error;
  }
  openFolders.insert(folder);
  fi->fh = reinterpret_cast<uint64_t>(folder);
  return 0;
}

// A listing begins with the first read from its start (a folder opened only to be synced is
// none): its number decides its fault.
void BeginListing(OpenFolder* folder) {
  if (folder->listed) return;
  folder->listed = true;
  const int listing = ++server.listings[folder->path];
  for (const ListingFault& fault : server.plan.listings) {
    if (fault.folder != folder->path || listing < fault.fromListing) continue;
    folder->failAfter = fault.entries;
    folder->error = fault.error;
  }
}

// Entry i has the offset i + 1, so that a listing resumes where the reader's buffer was full.
// The fault comes in the call after the last entry due, so that the entries before it reach the
// reader.
int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
            fuse_readdir_flags) {
  OpenFolder* folder = FolderOf(fi);
  BeginListing(folder);
  const size_t count = folder->entries.size();
  for (size_t i = static_cast<size_t>(offset); i < count; ++i) {
    if (folder->failAfter >= 0 && i >= static_cast<size_t>(folder->failAfter)) {
      if (i > static_cast<size_t>(offset)) return 0;
      Note("listing " + (folder->path.empty() ? std::string(".") : folder->path) + " after " +
           std::to_string(i) + " " + ErrnoName(folder->error));
      return -folder->error;
    }
    const auto& [name, info] = folder->entries[i];
    if (fill(buffer, name.c_str(), &info, static_cast<off_t>(i + 1),
             static_cast<fuse_fill_dir_flags>(0))) {
      return 0;
    }
  }
  return 0;
}

int ReleaseDir(const char*, fuse_file_info* fi) {
  openFolders.erase(FolderOf(fi));
  delete FolderOf(fi);
  return 0;
}

int FsyncDir(const char*, int dataOnly, fuse_file_info* fi) {
  const std::string& path = FolderOf(fi)->path;
  const int fd =
      openat(server.root, path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  const int result = Result(dataOnly ? fdatasync(fd) : fsync(fd));
  close(fd);
  if (result == 0) Event("fsyncdir", path.empty() ? "." : path);
  return result;
}

int Access(const char* path, int mode) {
  return Result(faccessat(server.root, At(path).c_str(), mode, AT_SYMLINK_NOFOLLOW));
}

fuse_operations Operations() {
  fuse_operations ops = {};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mknod = MakeNode;
  ops.mkdir = MakeDir;
  ops.unlink = Unlink;
  ops.rmdir = RemoveDir;
  ops.symlink = SymLink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = Chmod;
  ops.chown = Chown;
  ops.truncate = Truncate;
  ops.utimens = UTimens;
  ops.open = Open;
  ops.create = Create;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.flush = Flush;
  ops.release = Release;
  ops.fsync = Fsync;
  ops.setxattr = SetXattr;
  ops.getxattr = GetXattr;
  ops.listxattr = ListXattr;
  ops.removexattr = RemoveXattr;
  ops.opendir = OpenDir;
  ops.readdir = ReadDir;
  ops.releasedir = ReleaseDir;
  ops.fsyncdir = FsyncDir;
  ops.access = Access;
  return ops;
}

int Fail(const std::string& why) {
  std::fprintf(stderr, "velomar-fault-fs: %s\n", why.c_str());
  return 1;
}

}  // namespace

// libfuse keeps a record of each open handle until its release; a mount detached while in use
// (what the tests' unmount does to a mount still held) never releases those, so LeakSanitizer
// would find them in the sanitized build at the server's end. Its own records only: the
// server's are freed above.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfuse3.so\n";
}
// Nor is the use of that suppression a finding to report.
extern "C" const char* __asan_default_options() {
  return "print_suppressions=0";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}

int main(int argc, char** argv) {
  if (argc < 5) return Fail("usage: velomar-fault-fs BACKING MOUNTPOINT LOG READY_FD [FAULT...]");
  char* real = realpath(argv[1], nullptr);
  if (real == nullptr) return Fail(std::string("no backing folder ") + argv[1]);
  server.rootPath = real;
  std::free(real);
  server.root = open(server.rootPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (server.root < 0) return Fail("cannot open " + server.rootPath);
  for (int i = 5; i < argc; ++i) {
    std::string error;
    if (!ParseFaultArgument(argv[i], server.plan, error)) return Fail(error);
  }
  server.log = std::fopen(argv[3], "a");
  if (server.log == nullptr) return Fail(std::string("cannot write the log ") + argv[3]);
  const int ready = std::atoi(argv[4]);

  // The mount's source names this server, so that a mount whose server is gone can be told
  // from another's (support/fault_drive.cpp).
  const std::string options =
      "-ofsname=velomar-faults-" + std::to_string(getpid()) + ",subtype=velomar-faults";
  char* arguments[] = {argv[0], const_cast<char*>(options.c_str()), nullptr};
  fuse_args args = FUSE_ARGS_INIT(2, arguments);
  const fuse_operations ops = Operations();
  fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (fs == nullptr) return Fail("fuse_new failed");
  if (fuse_mount(fs, argv[2]) != 0) {
    fuse_destroy(fs);
    return Fail(std::string("cannot mount on ") + argv[2]);
  }
  int status = 0;
  if (fuse_set_signal_handlers(fuse_get_session(fs)) != 0) {
    status = Fail("cannot set the signal handlers");
  } else {
    const char byte = 1;
    if (write(ready, &byte, 1) != 1) status = Fail("cannot say it is ready");
    close(ready);
    if (status == 0 && fuse_loop(fs) < 0) status = Fail("the session ended with an error");
    fuse_remove_signal_handlers(fuse_get_session(fs));
  }
  fuse_unmount(fs);
  fuse_destroy(fs);
  for (OpenFile* file : openFiles) {
    close(file->fd);
    delete file;
  }
  for (OpenFolder* folder : openFolders) delete folder;
  fuse_opt_free_args(&args);
  std::fclose(server.log);
  close(server.root);
  return status;
}
