#!/usr/bin/env python3
"""usage: check_zip.py ARCHIVE DIR | check_zip.py ARCHIVE --count N

The archive must pass zipfile's CRC test and hold exactly the files of DIR (each named by
its path below DIR with "/" between folders, a file named N_<name> standing for the entry
<name> at index N of the listing), in that order, byte for byte. Prints what differs and
exits 1 if anything does. --count: passes the CRC test and holds N entries.
"""
import os
import sys
import zipfile


def main():
    archive, folder = sys.argv[1], sys.argv[2]
    if folder == "--count":
        z = zipfile.ZipFile(archive)
        bad = z.testzip()
        n = len(z.namelist())
        ok = not bad and n == int(sys.argv[3])
        print("%d entries%s" % (n, ", CRC test fails at " + bad if bad else ""))
        return 0 if ok else 1
    want = []
    for n in sorted(os.listdir(folder), key=lambda s: int(s.split("_", 1)[0])):
        with open(os.path.join(folder, n), "rb") as f:
            want.append((n.split("_", 1)[1].replace("%", "/"), f.read()))
    z = zipfile.ZipFile(archive)
    bad = z.testzip()
    problems = []
    if bad:
        problems.append("CRC test fails at " + bad)
    names = z.namelist()
    if names != [n for n, _ in want]:
        problems.append("entries %s, not %s" % (names[:5], [n for n, _ in want][:5]))
    else:
        for n, data in want:
            got = z.read(n)
            if got != data:
                problems.append("%s holds %d bytes, not the %d written" % (n, len(got), len(data)))
    for p in problems:
        print("FAIL:", p)
    print("%d entries" % len(names))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
