// The tool's inputs: regular files only, opened without blocking, and never
// read past a size bound, so a FIFO, a device or /dev/zero cannot hang it or
// take the machine's memory.
#include "tools/pxr/pxr_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pxr {

InputFile::~InputFile() {
  if (fd >= 0) close(fd);
}

bool open_input(const std::filesystem::path& path, InputFile& in, std::string& err) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    err = path.string() + ": cannot open: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    err = path.string() + ": cannot open: " + std::strerror(errno);
    close(fd);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    err = path.string() + (S_ISDIR(st.st_mode) ? ": is a folder, not a file" : ": is not a regular file");
    close(fd);
    return false;
  }
  // Reads of a regular file never block; the flag only mattered for the open.
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (in.fd >= 0) close(in.fd);
  in.fd = fd;
  in.size = uint64_t(st.st_size);
  return true;
}

bool read_at(const InputFile& in, uint64_t offset, uint8_t* buf, size_t count, std::string& err) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(in.fd, buf + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = std::string("read error: ") + std::strerror(errno);
      return false;
    }
    if (n == 0) {
      err = "the file ends at offset " + std::to_string(offset + done) + " inside data it claims";
      return false;
    }
    done += size_t(n);
  }
  return true;
}

bool read_file(const std::filesystem::path& path, Bytes& out, std::string& err, uint64_t limit) {
  InputFile in;
  if (!open_input(path, in, err)) return false;
  const std::string too_big = path.string() + ": larger than " + std::to_string(limit >> 20) + " MiB, more than pxr reads";
  if (in.size > limit) {
    err = too_big;
    return false;
  }
  // Read to the end rather than to the stated size: a file may grow or shrink
  // while it is read, and the bound holds either way.
  out.clear();
  out.reserve(size_t(in.size));
  uint8_t buf[65536];
  for (;;) {
    const ssize_t n = read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = path.string() + ": read error: " + std::strerror(errno);
      return false;
    }
    if (n == 0) break;
    if (out.size() + size_t(n) > limit) {
      err = too_big;
      return false;
    }
    out.insert(out.end(), buf, buf + n);
  }
  return true;
}

}  // namespace pxr
