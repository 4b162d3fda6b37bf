#!/usr/bin/env bash
# The options of `filefg --help`, of the manual page and of the bash completion are the
# same set. Each list is read from its own source, so an option added to one of them and
# not to the others is caught.
# usage: options_agree.sh FILEFG MANPAGE COMPLETION
set -euo pipefail
filefg=$1 manpage=$2 completion=$3

# --help: the option lines are indented and begin with a dash; the options are the dashed
# words before the description (set off by two spaces).
from_help=$("$filefg" --help | grep -E '^ +-' | sed -E 's/^ +//; s/  .*//' |
  grep -oE '(^|[ ,])--?[A-Za-z0-9][-A-Za-z0-9]*' | sed -E 's/^[ ,]//' | LC_ALL=C sort -u)

# The manual page: the tag lines (after .TP) of its OPTIONS section.
from_man=$(awk '/^\.SH /{in_opts = ($2 == "OPTIONS")} in_opts && tag {print} {tag = in_opts && /^\.TP/}' \
  "$manpage" | grep -oE '(\\-){1,2}[A-Za-z0-9](\\-|[A-Za-z0-9])*' | sed 's/\\-/-/g' |
  LC_ALL=C sort -u)

# The completion: what it offers after a single dash.
from_completion=$(bash -c '
  source "$1"
  COMP_WORDS=(filefg -) COMP_CWORD=1
  _filefg
  printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" | LC_ALL=C sort -u)

status=0
compare() {
  if [ "$from_help" != "$2" ]; then
    echo "--help and $1 list different options (< --help, > $1):"
    diff <(echo "$from_help") <(echo "$2") || true
    status=1
  fi
}
[ -n "$from_help" ] || { echo "no options found in --help"; exit 1; }
compare "the manual page" "$from_man"
compare "the completion" "$from_completion"
[ $status -eq 0 ] && echo "$from_help" | tr '\n' ' ' && echo
exit $status
