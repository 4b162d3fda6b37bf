// bench-floor: the least work a split of a book into chapter files can do, the lower bound
// filefg is measured against. It reads the book with one read into one buffer, finds the
// heading lines with memchr (a line that begins with 第 and has 章 or 节 within the next
// ten characters: the chapters and sections filefg cuts at in these books, so that both
// write the same pieces), and writes each piece with one open, one write and one close, as
// numbered files in one flat folder. No line list, no conversion, no names from headings.
//
//   bench-floor [--utf8 | --big5 | --trad] [--stream] BOOK OUTDIR
//
// --utf8 looks for the UTF-8 bytes of 第, 章 and 节 instead of the code page 936 ones;
// --big5 for the Big5 bytes of 第, 章 and 節; --trad for the code page 936 bytes of 第, 章
// and 節 (the book whose text Big5 can hold, in code page 936).
// --stream is the streaming floor: the book read in 1 MiB blocks into one buffer, never
// whole, a new file opened at each heading line and the bytes written as they come.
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

// The 第 ... 章/节 test of one line [line, eol).
struct Heading {
  const char *di, *zhang, *jie;
  size_t cw, window;
  bool operator()(const char* line, const char* eol) const {
    if (size_t(eol - line) < 2 * cw || std::memcmp(line, di, cw) != 0) return false;
    // 章 is looked for on character boundaries only, up to the first ASCII byte: between
    // 第 and 章 stand numerals, each cw bytes, so a trail byte and the next lead byte are
    // never taken for 章.
    const char* last = line + cw + window;
    if (last > eol - cw) last = eol - cw;
    for (const char* p = line + cw; p <= last && (*p & 0x80); p += cw)
      if (std::memcmp(p, zhang, cw) == 0 || std::memcmp(p, jie, cw) == 0) return true;
    return false;
  }
};

void write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0) die("write");
    p += w;
    n -= size_t(w);
  }
}

int open_piece(const char* dir, unsigned number) {
  char name[4096];
  std::snprintf(name, sizeof name, "%s/%06u.txt", dir, number);
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) die(name);
  return fd;
}

// The streaming floor. A line cut by the end of a block is moved to the front of the
// buffer and the next block read behind it; the buffer grows only for a longer line.
int stream(const char* book, const char* dir, const Heading& heading) {
  const int in = open(book, O_RDONLY);
  if (in < 0) die(book);
  if (mkdir(dir, 0755) != 0 && errno != EEXIST) die(dir);
  const size_t block = 1u << 20;
  size_t cap = 2 * block, kept = 0;
  char* buf = static_cast<char*>(std::malloc(cap));
  if (!buf) die("malloc");
  unsigned number = 0;
  int out = -1;          // the open piece, opened with its first bytes
  bool written = false;  // bytes of the open piece already written
  bool ended = false;
  // Writes [p, e) to the open piece, opening it first if need be.
  auto put = [&](const char* p, const char* e) {
    if (e == p) return;
    if (out < 0) out = open_piece(dir, ++number);
    write_all(out, p, size_t(e - p));
    written = true;
  };
  while (!ended) {
    if (cap - kept < block) {
      cap = kept + block;
      buf = static_cast<char*>(std::realloc(buf, cap));
      if (!buf) die("realloc");
    }
    const ssize_t r = read(in, buf + kept, block);
    if (r < 0) die(book);
    ended = r == 0;
    const char* const end = buf + kept + size_t(r);
    const char* line = buf;
    const char* piece = buf;  // bytes of the open piece not yet written
    while (line < end) {
      const char* nl = static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)));
      if (!nl && !ended) break;  // the rest waits for the next block
      const char* const eol = nl ? nl : end;
      if (heading(line, eol) && (line > piece || written)) {
        put(piece, line);
        if (close(out) != 0) die("close");
        out = -1;
        written = false;
        piece = line;
      }
      line = nl ? nl + 1 : end;
    }
    put(piece, line);
    kept = size_t(end - line);
    std::memmove(buf, line, kept);
  }
  if (out >= 0 && close(out) != 0) die("close");
  close(in);
  std::free(buf);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool utf8 = false, big5 = false, trad = false, streaming = false;
  int a = 1;
  for (; a < argc && argv[a][0] == '-' && argv[a][1] == '-'; ++a) {
    if (std::strcmp(argv[a], "--utf8") == 0)
      utf8 = true;
    else if (std::strcmp(argv[a], "--big5") == 0)
      big5 = true;
    else if (std::strcmp(argv[a], "--trad") == 0)
      trad = true;
    else if (std::strcmp(argv[a], "--stream") == 0)
      streaming = true;
    else
      break;
  }
  if (argc - a != 2) {
    std::fprintf(stderr, "usage: bench-floor [--utf8 | --big5 | --trad] [--stream] BOOK OUTDIR\n");
    return 2;
  }
  const char* book = argv[a];
  const char* dir = argv[a + 1];

  // 第 and 章, and how far after 第 the 章 may start: the longest numeral of the books
  // (十九万九千九百九十九) is ten characters.
  const char* di = utf8 ? "\xE7\xAC\xAC" : big5 ? "\xB2\xC4" : "\xB5\xDA";
  const char* zhang = utf8 ? "\xE7\xAB\xA0" : big5 ? "\xB3\xB9" : "\xD5\xC2";
  const char* jie = utf8 ? "\xE8\x8A\x82" : big5 ? "\xB8\x60" : trad ? "\xB9\x9D" : "\xBD\xDA";
  const size_t cw = utf8 ? 3 : 2;  // bytes of one character
  const size_t window = 10 * cw;   // 章 may start at most this many bytes after 第's end
  if (streaming) return stream(book, dir, Heading{di, zhang, jie, cw, window});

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
