// What the editor's safe writer takes from Linux and Emscripten's libc lacks:
// renameat2 with RENAME_NOREPLACE. The page runs one thread, so a check that
// the name is free followed by the rename is the same single step.
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
#endif

static inline int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  struct stat st;
  if ((flags & RENAME_NOREPLACE) && fstatat(to_dir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from_dir, from, to_dir, to);
}
