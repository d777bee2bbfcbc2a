/* The floor a run of shxtext that writes a drawing is measured against: a C
 * program that only starts, reads the font file whole and writes the bytes
 * of a ready-made file (the run's own drawing, mapped into memory so that
 * neither making nor copying them is counted) to the output.
 * With --durable the file is written as the program writes its outputs:
 * into a temporary file beside it, flushed to disk, then renamed.
 *
 *   file_floor [--durable] FONT CONTENT OUT
 */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

static int fail(const char* what, const char* path) {
  fprintf(stderr, "file_floor: %s: %s\n", what, path);
  return 1;
}

static int read_font(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == NULL) return 0;
  static unsigned char buffer[1 << 16];
  size_t total = 0, got;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) total += got;
  fclose(file);
  return total > 0;
}

static int write_all(int descriptor, const unsigned char* bytes, size_t size) {
  while (size > 0) {
    const ssize_t written = write(descriptor, bytes, size);
    if (written <= 0) return 0;
    bytes += written;
    size -= (size_t)written;
  }
  return 1;
}

int main(int argc, char** argv) {
  const int durable = argc == 5 && strcmp(argv[1], "--durable") == 0;
  if (argc != 4 + durable) {
    fprintf(stderr, "usage: file_floor [--durable] FONT CONTENT OUT\n");
    return 2;
  }
  const char* font = argv[1 + durable];
  const char* content = argv[2 + durable];
  const char* out = argv[3 + durable];
  if (!read_font(font)) return fail("cannot read", font);
  const int source = open(content, O_RDONLY | O_CLOEXEC);
  struct stat status;
  if (source < 0 || fstat(source, &status) != 0) return fail("cannot open", content);
  const size_t size = (size_t)status.st_size;
  const unsigned char* bytes = size == 0 ? NULL : mmap(NULL, size, PROT_READ, MAP_PRIVATE, source, 0);
  if (bytes == MAP_FAILED) return fail("cannot map", content);
  close(source);

  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.XXXXXX", out);
  const int descriptor = durable ? mkstemp(temporary) : open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return fail("cannot create", out);
  if (!write_all(descriptor, bytes, size)) return fail("cannot write", out);
  if (durable && fsync(descriptor) != 0) return fail("cannot flush", out);
  if (close(descriptor) != 0) return fail("cannot close", out);
  if (durable && rename(temporary, out) != 0) return fail("cannot rename", out);
  return 0;
}
