#!/usr/bin/env python3
"""Reads an EPUB the way a reader's software does and checks what the EPUB tests ask.

usage: check_epub.py BOOK.epub [--lines FILE] [--tree DIR] [--title T] [--language L]
                                [--entries FILE]

Always: the archive passes zipfile's CRC test, "mimetype" is its first entry, stored, with
no extra field, and its first bytes; every XML file parses; nav.xhtml and toc.ncx list the same entries in the
same order and nesting, playOrder 1..n, dtb:uid equal to the package identifier,
dtb:depth the deepest nesting; every link names a file of the spine and an id it holds;
the spine lists every section once, in order; dcterms:modified is a UTC time.
--lines: a UTF-8 file of the lines the book's sections should say, one per line: the
  text of the sections' headings and paragraphs, in order, must be exactly those lines.
--tree: a folder the folder run wrote for the same pieces: every section entry of the
  contents is a file of it at the path of its entry's ancestors' titles as names on disk
  (the second of one name under one parent with " (2)", and so on, as the folder run
  names it), and every folder of it is an entry.
--entries: writes the contents as "depth<TAB>title<TAB>href" lines to FILE.
Prints what fails and exits 1 if anything does.
"""
import os
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

XHTML = "{http://www.w3.org/1999/xhtml}"
NCX = "{http://www.daisy.org/z3986/2005/ncx/}"
OPF = "{http://www.idpf.org/2007/opf}"
DC = "{http://purl.org/dc/elements/1.1/}"

failures = []


def fail(msg):
    failures.append(msg)


FULL_WIDTH = {'"': "\uFF02", "|": "\uFF5C", "<": "\uFF1C", ">": "\uFF1E", ":": "\uFF1A",
              "?": "\uFF1F", "*": "\uFF0A"}


def on_disk(title):
    """The name the folder run gives a title on disk: the characters Windows refuses in a
    name as their full-width forms, the controls (in the contents, their pictures) dropped,
    dots and blanks at the end dropped."""
    name = "".join(FULL_WIDTH.get(c, c) for c in title
                   if not (ord(c) < 0x20 or 0x2400 <= ord(c) <= 0x241F))
    return name.rstrip(". ")


def nav_entries(root):
    """(depth, title, href) of the toc nav's links, in document order."""
    out = []
    nav = [n for n in root.iter(XHTML + "nav")
           if n.get("{http://www.idpf.org/2007/ops}type") == "toc"]
    if len(nav) != 1:
        fail("nav.xhtml: %d toc navs" % len(nav))
        return out

    def walk(ol, depth):
        for li in ol.findall(XHTML + "li"):
            a = li.find(XHTML + "a")
            if a is None:
                fail("nav.xhtml: an entry without a link")
                continue
            out.append((depth, "".join(a.itertext()), a.get("href")))
            sub = li.findall(XHTML + "ol")
            if len(sub) > 1:
                fail("nav.xhtml: an entry with two lists")
            for s in sub:
                if len(s.findall(XHTML + "li")) == 0:
                    fail("nav.xhtml: an empty list")
                walk(s, depth + 1)

    ols = nav[0].findall(XHTML + "ol")
    if len(ols) != 1:
        fail("nav.xhtml: %d top lists" % len(ols))
    for ol in ols:
        walk(ol, 0)
    return out


def ncx_entries(root):
    out = []

    def walk(parent, depth):
        for p in parent.findall(NCX + "navPoint"):
            text = p.find(NCX + "navLabel/" + NCX + "text")
            content = p.find(NCX + "content")
            out.append((depth, text.text or "" if text is not None else None,
                        content.get("src") if content is not None else None,
                        p.get("playOrder"), p.get("id")))
            walk(p, depth + 1)

    nav_map = root.find(NCX + "navMap")
    if nav_map is None:
        fail("toc.ncx: no navMap")
        return out
    walk(nav_map, 0)
    return out


def section_lines(root):
    """The text of each heading and paragraph of a section's body, in order."""
    body = root.find(XHTML + "body")
    lines = []
    for el in body:
        tag = el.tag[len(XHTML):]
        if tag in ("h1", "h2", "h3", "p"):
            lines.append("".join(el.itertext()))
        elif tag == "span" and not "".join(el.itertext()):
            pass  # an anchor of the contents
        else:
            fail("unexpected element %s in a section" % tag)
    return lines


def main():
    args = sys.argv[1:]
    if not args:
        print(__doc__)
        return 2
    book = args[0]
    opts = {}
    i = 1
    while i < len(args):
        opts[args[i]] = args[i + 1]
        i += 2

    z = zipfile.ZipFile(book)
    bad = z.testzip()
    if bad:
        fail("CRC test fails at " + bad)
    infos = z.infolist()
    first = infos[0]
    if first.filename != "mimetype" or first.compress_type != zipfile.ZIP_STORED or first.extra:
        fail("mimetype is not the first entry, stored, without extra field")
    if z.read("mimetype") != b"application/epub+zip":
        fail("mimetype says " + repr(z.read("mimetype")))
    # A reader finds the book by its first bytes: the mimetype entry's local header at offset
    # 0, its name at 30 and its content at 38, and nothing in front of the archive.
    with open(book, "rb") as f:
        head = f.read(58)
    if head[:4] != b"PK\x03\x04" or head[30:38] != b"mimetype" or \
            head[38:58] != b"application/epub+zip" or first.header_offset != 0:
        fail("the archive does not begin with its mimetype entry")
    names = set(z.namelist())
    if len(names) != len(infos):
        fail("an entry name appears twice")

    container = ET.fromstring(z.read("META-INF/container.xml"))
    rootfile = container.find(".//{urn:oasis:names:tc:opendocument:xmlns:container}rootfile")
    opf_path = rootfile.get("full-path")
    base = os.path.dirname(opf_path) + "/"
    opf = ET.fromstring(z.read(opf_path))
    uid_id = opf.get("unique-identifier")
    ident = [e for e in opf.iter(DC + "identifier") if e.get("id") == uid_id]
    identifier = ident[0].text if ident else None
    if not identifier or not re.fullmatch(
            r"urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",
            identifier):
        fail("identifier %r" % identifier)
    title = opf.find(".//" + DC + "title")
    language = opf.find(".//" + DC + "language")
    modified = [m for m in opf.iter(OPF + "meta") if m.get("property") == "dcterms:modified"]
    if len(modified) != 1 or not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ",
                                              modified[0].text or ""):
        fail("dcterms:modified")
    if "--title" in opts and (title is None or title.text != opts["--title"]):
        fail("title %r, not %r" % (title.text if title is not None else None, opts["--title"]))
    if "--language" in opts and (language is None or language.text != opts["--language"]):
        fail("language %r" % (language.text if language is not None else None))

    manifest = {item.get("id"): item for item in opf.iter(OPF + "item")}
    for item in manifest.values():
        if base + item.get("href") not in names:
            fail("manifest names a missing file " + item.get("href"))
    spine = [manifest[r.get("idref")].get("href") for r in opf.iter(OPF + "itemref")]
    if len(spine) != len(set(spine)) or not spine:
        fail("the spine is empty or lists a file twice")
    if spine != ["p%d.xhtml" % (k + 1) for k in range(len(spine))]:
        fail("the spine is not p1..pN in order")

    # Every section: well formed, its ids, its lines.
    ids = {}
    text = []
    for href in spine:
        root = ET.fromstring(z.read(base + href))
        ids[href] = {e.get("id") for e in root.iter() if e.get("id")}
        text.extend(section_lines(root))
    if "--lines" in opts:
        with open(opts["--lines"], encoding="utf-8", newline="\n") as f:
            want = f.read().split("\n")
        if want and want[-1] == "":
            want.pop()
        if text != want:
            for k, (a, b) in enumerate(zip(text, want)):
                if a != b:
                    fail("line %d reads %r, not %r" % (k, a[:80], b[:80]))
                    break
            else:
                fail("%d lines read back, %d wanted" % (len(text), len(want)))

    nav = nav_entries(ET.fromstring(z.read(base + "nav.xhtml")))
    ncx_root = ET.fromstring(z.read(base + "toc.ncx"))
    ncx = ncx_entries(ncx_root)
    if [(d, t, h) for d, t, h, _, _ in ncx] != nav:
        fail("toc.ncx and nav.xhtml differ")
    if [o for _, _, _, o, _ in ncx] != [str(k + 1) for k in range(len(ncx))]:
        fail("playOrder is not 1..n in order")
    srcs = [h for _, _, h, _, _ in ncx]
    if len(srcs) != len(set(srcs)):
        fail("two entries link the same place")
    metas = {m.get("name"): m.get("content") for m in ncx_root.iter(NCX + "meta")}
    if metas.get("dtb:uid") != identifier:
        fail("dtb:uid %r is not the identifier %r" % (metas.get("dtb:uid"), identifier))
    depth = max((d for d, _, _ in nav), default=-1) + 1
    if metas.get("dtb:depth") != str(depth):
        fail("dtb:depth %r, the nesting %d" % (metas.get("dtb:depth"), depth))
    prev = -1
    for d, t, href in nav:
        if d > prev + 1:
            fail("an entry nested two deeper than the one before")
        prev = d
        file, _, frag = href.partition("#")
        if file not in ids:
            fail("a link to %s, not in the spine" % href)
        elif frag and frag not in ids[file]:
            fail("a link to %s, whose id is not there" % href)
    linked = {h.partition("#")[0] for _, _, h in nav}
    if linked != set(spine):
        fail("%d sections have no entry" % len(set(spine) - linked))

    if "--entries" in opts:
        with open(opts["--entries"], "w", encoding="utf-8") as f:
            for d, t, h in nav:
                f.write("%d\t%s\t%s\n" % (d, t, h))

    if "--tree" in opts:
        tree = opts["--tree"]
        files, dirs = set(), set()
        for dirpath, dirnames, filenames in os.walk(tree):
            rel = os.path.relpath(dirpath, tree)
            for n in filenames:
                if rel == "." and n == ".filefg-manifest":
                    continue  # the run's list of what it wrote, no piece
                files.add(os.path.normpath(os.path.join(rel, n)))
            for n in dirnames:
                dirs.add(os.path.normpath(os.path.join(rel, n)))
        # An entry is a folder without a file of its own (a group) when the entry after it,
        # one deeper, links the same file; the others are files, and folders as well when
        # entries follow one deeper. As the folder run names them, the nth file of one name
        # in a folder is "name (n).txt", the nth folder "name (n)", counted apart.
        path = []
        entry_files, entry_dirs = set(), set()
        copies = {}

        def numbered(kind, parent, name):
            key = (kind, parent, name)
            copies[key] = copies.get(key, 0) + 1
            return name + (" (%d)" % copies[key] if copies[key] > 1 else "")

        for k, (d, t, h) in enumerate(nav):
            name = on_disk(t)
            parent = path[:d]
            deeper = k + 1 < len(nav) and nav[k + 1][0] == d + 1
            group = deeper and nav[k + 1][2].partition("#")[0] == h.partition("#")[0]
            if not group:
                entry_files.add(os.path.join(*parent, numbered("f", tuple(parent), name) + ".txt"))
            folder = numbered("d", tuple(parent), name) if deeper else name
            path = parent + [folder]
            if deeper:
                entry_dirs.add(os.path.join(*path))
        if entry_files != files:
            fail("files of the tree not in the contents: %s; entries not in the tree: %s" %
                 (sorted(files - entry_files)[:5], sorted(entry_files - files)[:5]))
        if entry_dirs != dirs:
            fail("folders of the tree not in the contents: %s; entries not in the tree: %s" %
                 (sorted(dirs - entry_dirs)[:5], sorted(entry_dirs - dirs)[:5]))

    for f in failures:
        print("FAIL:", f)
    print("sections %d, entries %d, depth %d, identifier %s, language %s" %
          (len(spine), len(nav), depth, identifier,
           language.text if language is not None else None))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
