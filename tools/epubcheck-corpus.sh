#!/usr/bin/env bash
# Makes the EPUB of every book of a folder (default: FILEFG_CORPUS, or shared/corpus beside
# the project's folder; its *.txt and *.md, README* aside) and of the bundled sample, in one
# batch run (filefg --auto --format epub; a book --auto finds no heading in is made again with
# the default marks), and has epubcheck read each: any error or warning fails the script.
# Books are copied into a scratch folder first; nothing is written beside the originals.
#   tools/epubcheck-corpus.sh [FOLDER]     (uses build/bin/filefg; FILEFG=... to choose another)
set -euo pipefail
cd "$(dirname "$0")/.."
filefg=${FILEFG:-$PWD/build/bin/filefg}
corpus=${1:-${FILEFG_CORPUS:-$PWD/../shared/corpus}}
[ -x "$filefg" ] || { echo "epubcheck-corpus: no $filefg (build it first)" >&2; exit 2; }
# Debian's /usr/bin/epubcheck is the jar itself, run only where binfmt knows jars: through java.
jar=/usr/share/java/epubcheck.jar
[ -f "$jar" ] && command -v java >/dev/null ||
  { echo "epubcheck-corpus: no epubcheck or java (tools/deps.sh)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for book in "$corpus"/*.txt "$corpus"/*.md samples/*.txt; do
  [ -f "$book" ] || continue
  name=$(basename "$book")
  case $name in README*) continue ;; esac  # the folder's notes, no book
  cp "$book" "$work/${name%.*}.txt"
done
echo "== filefg --auto --format epub (one batch)"
"$filefg" --auto --format epub "$work" || true
for book in "$work"/*.txt; do
  epub=${book%.txt}.epub
  if [ ! -f "$epub" ]; then
    echo "== $(basename "$book"): again with the default marks"
    "$filefg" --format epub "$book"
  fi
done
status=0
for epub in "$work"/*.epub; do
  out=$(java -jar "$jar" "$epub" 2>&1) || true
  if grep -qE '^(ERROR|WARNING|FATAL)|^Check finished with (errors|warnings)' <<<"$out" ||
    ! grep -q '^No errors or warnings detected' <<<"$out"; then
    echo "FAIL $(basename "$epub")"
    echo "$out"
    status=1
  else
    echo "ok   $(basename "$epub") ($(stat -c %s "$epub") bytes): $(grep '^No errors' <<<"$out")"
  fi
done
exit $status
