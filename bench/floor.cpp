// bench-floor: the least work a split of a book into chapter files can do, the lower bound
// filefg is measured against. It reads the book with one read into one buffer, finds the
// heading lines with memchr (a line that begins with 第 and has 章 or 节 within the next
// ten characters: the chapters and sections filefg cuts at in these books, so that both
// write the same pieces), and writes each piece with one open, one write and one close, as
// numbered files in one flat folder. No line list, no conversion, no names from headings.
//
//   bench-floor [--utf8] BOOK OUTDIR
//
// --utf8 looks for the UTF-8 bytes of 第 and 章 instead of the code page 936 ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

void write_piece(const char* dir, unsigned number, const char* p, size_t n) {
  char name[4096];
  std::snprintf(name, sizeof name, "%s/%06u.txt", dir, number);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die(name);
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) die(name);
    p += w;
    n -= size_t(w);
  }
  if (close(fd) != 0) die(name);
}

}  // namespace

int main(int argc, char** argv) {
  bool utf8 = false;
  int a = 1;
  if (a < argc && std::strcmp(argv[a], "--utf8") == 0) {
    utf8 = true;
    ++a;
  }
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: bench-floor [--utf8] BOOK OUTDIR\n");
    return 2;
  }
  const char* book = argv[a];
  const char* dir = argv[a + 1];

  // 第 and 章, and how far after 第 the 章 may start: the longest numeral of the books
  // (十九万九千九百九十九) is ten characters.
  const char* di = utf8 ? "\xE7\xAC\xAC" : "\xB5\xDA";
  const char* zhang = utf8 ? "\xE7\xAB\xA0" : "\xD5\xC2";
  const char* jie = utf8 ? "\xE8\x8A\x82" : "\xBD\xDA";
  const size_t cw = utf8 ? 3 : 2;  // bytes of one character
  const size_t window = 10 * cw;   // 章 may start at most this many bytes after 第's end

  const int fd = open(book, O_RDONLY);
  if (fd < 0) die(book);
  struct stat st;
  if (fstat(fd, &st) != 0) die(book);
  const size_t size = size_t(st.st_size);
  char* buf = static_cast<char*>(std::malloc(size + 1));
  if (!buf) die("malloc");
  for (size_t got = 0; got < size;) {  // one read; the loop only guards a short read
    const ssize_t r = read(fd, buf + got, size - got);
    if (r <= 0) die(book);
    got += size_t(r);
  }
  close(fd);

  if (mkdir(dir, 0755) != 0 && errno != EEXIST) die(dir);

  const char* const end = buf + size;
  const char* piece = buf;
  unsigned number = 0;
  for (const char* line = buf; line < end;) {
    const char* nl = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
    const char* const eol = nl ? nl : end;
    if (size_t(eol - line) >= 2 * cw && std::memcmp(line, di, cw) == 0) {
      // 章 is looked for on character boundaries only, up to the first ASCII byte: between
      // 第 and 章 stand numerals, each cw bytes, so a trail byte and the next lead byte
      // are never taken for 章.
      const char* last = line + cw + window;
      if (last > eol - cw) last = eol - cw;
      bool heading = false;
      for (const char* p = line + cw; p <= last && !heading && (*p & 0x80); p += cw)
        heading = std::memcmp(p, zhang, cw) == 0 || std::memcmp(p, jie, cw) == 0;
      if (heading && line > piece) {
        write_piece(dir, ++number, piece, size_t(line - piece));
        piece = line;
      }
    }
    if (!nl) break;
    line = nl + 1;
  }
  if (end > piece) write_piece(dir, ++number, piece, size_t(end - piece));
  std::free(buf);
  return 0;
}
