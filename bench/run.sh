#!/usr/bin/env bash
# Benchmark of filefg: builds the release preset, generates the synthetic books, times
# filefg, the two write floors (bench-floor, whole book and streaming) and GNU csplit on each, measures filefg's peak
# resident memory, prints a table and checks the targets (PASS/FAIL per target).
#
# Knobs (environment):
#   BENCH_DIR        scratch folder for books and output (default /tmp/filefg-bench)
#   BENCH_RUNS       timed runs per command, after one warm-up (default 5)
#   BENCH_QUICK=1    only the 10 MiB book and the two pathological books
#   BENCH_BOOKS      space-separated list of books to run instead (bench-gen --list)
#   BENCH_TIMER      hyperfine (default when installed) or loop: a shell loop that runs
#                    the tools in rounds, one run of each per round
#   BENCH_BUILD=0    do not configure or build; use the binaries in BENCH_BUILD_DIR
#   BENCH_BUILD_DIR  build folder holding bin/ (default build-release/ of this clone)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BENCH_DIR=${BENCH_DIR:-/tmp/filefg-bench}
BENCH_RUNS=${BENCH_RUNS:-5}
BENCH_QUICK=${BENCH_QUICK:-0}
BENCH_BOOKS=${BENCH_BOOKS:-}
BENCH_BUILD=${BENCH_BUILD:-1}
BUILD=${BENCH_BUILD_DIR:-$ROOT/build-release}

say() { printf '%s\n' "$*" >&2; }
die() {
  say "run.sh: $*"
  exit 2
}
# Floating-point arithmetic: calc FORMAT EXPRESSION.
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
# Exit status of an awk condition: is COND true?
holds() { awk "BEGIN { exit !($1) }"; }

# --- Build ------------------------------------------------------------------------------
if [[ $BENCH_BUILD == 1 ]]; then
  say "== configuring and building the release preset"
  (cd "$ROOT" && cmake --preset release >/dev/null)
  targets=(filefg bench-gen bench-floor)
  known=$(cd "$ROOT" && cmake --build --preset release --target help 2>/dev/null || true)
  if grep -qw filefg-gui-bench <<<"$known"; then targets+=(filefg-gui-bench); fi
  (cd "$ROOT" && cmake --build --preset release -j 2 --target "${targets[@]}" >/dev/null) ||
    die "build failed (run: cmake --build --preset release --target ${targets[*]})"
fi
FILEFG=$BUILD/bin/filefg
GEN=$BUILD/bin/bench-gen
FLOOR=$BUILD/bin/bench-floor
GUI=$BUILD/bin/filefg-gui-bench
for b in "$FILEFG" "$GEN" "$FLOOR"; do [[ -x $b ]] || die "missing $b"; done
command -v csplit >/dev/null || die "GNU csplit not found (coreutils)"
GNU_TIME=/usr/bin/time
[[ -x $GNU_TIME ]] || say "note: $GNU_TIME missing (apt-get install time): no memory figures"
if [[ -z ${BENCH_TIMER:-} ]]; then
  BENCH_TIMER=loop
  command -v hyperfine >/dev/null && BENCH_TIMER=hyperfine
fi
[[ $BENCH_TIMER == hyperfine || $BENCH_TIMER == loop ]] || die "BENCH_TIMER is hyperfine or loop"

# --- Books ------------------------------------------------------------------------------
if [[ -n $BENCH_BOOKS ]]; then
  read -r -a BOOKS <<<"$BENCH_BOOKS"
elif [[ $BENCH_QUICK == 1 ]]; then
  BOOKS=(gbk-10 oneline-50 tiny-200k)
else
  BOOKS=(gbk-10 gbk-100 gbk-400 utf8-100 utf16-100 gbk-big5-100 big5-100 oneline-50 tiny-200k)
fi
# The book of the same text in code page 936 that a book in another encoding is compared
# with; its streaming floor is timed again in the rounds of that book, so that both see the
# same load.
declare -A TWIN=([utf8-100]=gbk-100 [utf16-100]=gbk-100 [big5-100]=gbk-big5-100)
RES=$BENCH_DIR/results  # this run's figures; those of an earlier run are dropped
rm -rf "$RES"
mkdir -p "$RES"
needed=("${BOOKS[@]}")
for name in "${BOOKS[@]}"; do [[ -n ${TWIN[$name]:-} ]] && needed+=("${TWIN[$name]}"); done
for name in "${needed[@]}"; do
  "$GEN" --list | grep -qx -- "$name" || die "unknown book $name (bench-gen --list)"
  d=$BENCH_DIR/$name
  mkdir -p "$d"
  # book.format tells which version of the generator made the book.
  if [[ ! -f $d/book.txt || $(cat "$d/book.format" 2>/dev/null) != "$("$GEN" --format)" ]]; then
    say "== generating $name"
    rm -f "$d/book.txt"
    "$GEN" "$name" "$d/book.txt"
    "$GEN" --format >"$d/book.format"
  fi
done

LOAD_AT_START=$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)

# Removes everything of a book's folder but the book: the output of every tool.
# The sync lets each run start on a quiet disk, not behind the write-back of the last one.
clean_cmd() {
  printf "find '%s' -mindepth 1 -maxdepth 1 ! -name book.txt ! -name book.format -exec rm -rf {} + && sync" "$1"
}
count_files() { find "$1" -type f ! -path "$1/book.txt" ! -path "$1/book.format" | wc -l; }

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# Times the commands given as NAME CMD pairs, each after CLEAN, one warm-up and
# BENCH_RUNS runs; sets MEDIAN[NAME] in seconds. hyperfine runs all runs of one command,
# then the next; the shell loop runs them in rounds (one of each per round), which keeps
# the ratios fair on a machine whose load changes.
declare -A MEDIAN
measure() {
  local tag=$1 clean=$2
  shift 2
  if [[ $BENCH_TIMER == hyperfine ]]; then
    local args=()
    while (($#)); do
      args+=(-n "$1" "$2")
      shift 2
    done
    hyperfine --warmup 1 --runs "$BENCH_RUNS" --prepare "$clean" --style basic \
      --export-json "$RES/$tag.json" --export-csv "$RES/$tag.csv" "${args[@]}" \
      >"$RES/$tag.log" 2>&1 || {
      cat "$RES/$tag.log" >&2
      die "hyperfine failed for $tag"
    }
    local cmdname median
    while IFS=, read -r cmdname _ _ median _; do
      [[ $cmdname == command ]] && continue
      MEDIAN[$cmdname]=$median
    done <"$RES/$tag.csv"
  else
    local names=() cmds=() k round t0 t1
    while (($#)); do
      names+=("$1")
      cmds+=("$2")
      shift 2
    done
    local -A times=()
    : >"$RES/$tag.log"
    for ((round = 0; round <= BENCH_RUNS; round++)); do
      for k in "${!names[@]}"; do
        eval "$clean"
        t0=$EPOCHREALTIME
        eval "${cmds[k]}" >/dev/null || die "failed: ${cmds[k]}"
        t1=$EPOCHREALTIME
        ((round > 0)) || continue  # the warm-up round
        times[$k]+="$(calc %.6f "$t1 - $t0") "
        printf '%s run %d: %s s\n' "${names[k]}" "$round" "$(calc %.6f "$t1 - $t0")" >>"$RES/$tag.log"
      done
    done
    for k in "${!names[@]}"; do
      MEDIAN[${names[k]}]=$(tr ' ' '\n' <<<"${times[$k]}" | grep . | median)
    done
  fi
}

# Pattern of the headings for csplit: 第, anything, then 章 or 节, in the book's encoding.
# Chapters and sections are the lines filefg cuts at in these books, so all three tools
# write the same pieces.
export BENCH_RE_GBK=$'/^\xB5\xDA.*\\(\xD5\xC2\\|\xBD\xDA\\)/'
export BENCH_RE_UTF8=$'/^\xE7\xAC\xAC.*\\(\xE7\xAB\xA0\\|\xE8\x8A\x82\\)/'
# The books whose text Big5 can hold head their sections 第N節: 節 in code page 936 and in
# Big5.
export BENCH_RE_TRAD=$'/^\xB5\xDA.*\\(\xD5\xC2\\|\xB9\x9D\\)/'
export BENCH_RE_BIG5=$'/^\xB2\xC4.*\\(\xB3\xB9\\|\xB8\x60\\)/'
# Their section mark for filefg, in place of the default "第%部分//第%节//".
TRAD_MARK3='第%部分//第%節//'
# Shows a figure with three decimals, "-" for none.
fig() { if [[ -n ${1:-} ]]; then calc %.3f "$1"; else printf -- -; fi; }

declare -A T_EP RSS_EP EP_SIZE
declare -A SIZE LONGEST T_FF T_FL T_ST T_CS T_SG T_LS T_PL T_U8 T_TW T_HD F_HD RSS F_FF F_FL F_CS FF_OK
for name in "${BOOKS[@]}"; do
  dir=$BENCH_DIR/$name
  book=$dir/book.txt
  clean=$(clean_cmd "$dir")
  SIZE[$name]=$(stat -c %s "$book")
  # The longest line in bytes (its break not counted): the memory a run may need beyond
  # its blocks is twice that.
  LONGEST[$name]=$(LC_ALL=C awk '{ sub(/\r$/, ""); if (length($0) > m) m = length($0) } END { print m + 0 }' "$book")
  # The floor and csplit look for the heading bytes of the book's encoding; neither reads
  # UTF-16 (its books are compared with the floor of the same text in code page 936).
  floor_opt=""
  re=BENCH_RE_GBK
  ff_opt=""
  has_floor=1
  case $name in
    utf8-*)
      floor_opt="--utf8 "
      re=BENCH_RE_UTF8
      ;;
    utf16-*) has_floor=0 ;;
    gbk-big5-*)
      floor_opt="--trad "
      re=BENCH_RE_TRAD
      ff_opt="--mark3 '$TRAD_MARK3' "
      ;;
    big5-*)
      floor_opt="--big5 "
      re=BENCH_RE_BIG5
      ff_opt="--mark3 '$TRAD_MARK3' "
      ;;
  esac
  ff_cmd="'$FILEFG' -q $ff_opt'$book'"
  twin=${TWIN[$name]:-}
  if [[ -n $twin ]]; then
    tdir=$BENCH_DIR/$twin
    tw_opt=""
    [[ $twin == gbk-big5-* ]] && tw_opt="--trad "
    tw_cmd="'$FLOOR' --stream $tw_opt'$tdir/book.txt' '$tdir/floor'"
    clean="$clean && $(clean_cmd "$tdir")"
  fi
  # Finding the marks and the preview with the same marks: they read the book and write
  # nothing.
  # Exit status 1 is --suggest's answer for a book without a heading style (oneline-50).
  sg_cmd="'$FILEFG' --suggest '$book' >/dev/null; test \$? -le 1"
  ls_cmd="'$FILEFG' --list $ff_opt'$book' 2>/dev/null"
  # The heading plan; exit status 1 is its answer for a book without a heading too.
  pl_cmd="'$FILEFG' --plan '$book' >/dev/null 2>&1; test \$? -le 1"
  # The run by the plan --plan printed (the plan file made once, before the rounds), on the
  # books whose marks find every heading the plan does: the same run by plan and by marks.
  hd_cmd="'$FILEFG' -q --headings '$BENCH_DIR/$name.plan' '$book'"
  # The same pieces as one EPUB beside the book, on gbk-10 and gbk-100.
  ep_cmd="'$FILEFG' -q --format epub '$book'"
  # The same split written in UTF-8, on gbk-100 only.
  u8_cmd="'$FILEFG' -q --encoding utf-8 '$book'"
  fl_cmd="'$FLOOR' $floor_opt'$book' '$dir/floor'"
  st_cmd="'$FLOOR' --stream $floor_opt'$book' '$dir/floor'"
  cs_cmd="LC_ALL=C csplit -s -z -n 6 -f '$dir/cs-' '$book' \"\$$re\" '{*}'"
  say "== $name ($(calc %.1f "${SIZE[$name]} / 1048576") MiB)"

  # One checked run of each tool: exit status, peak memory of filefg, files written.
  eval "$clean"
  FF_OK[$name]=1
  if [[ -x $GNU_TIME ]]; then
    eval "'$GNU_TIME' -v -o '$RES/$name-filefg-time.txt' ${ff_cmd}" \
      >"$RES/$name-filefg.out" 2>&1 || FF_OK[$name]=0
    RSS[$name]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$RES/$name-filefg-time.txt")
  else
    eval "$ff_cmd" >"$RES/$name-filefg.out" 2>&1 || FF_OK[$name]=0
    RSS[$name]=""
  fi
  F_FF[$name]=$(count_files "$dir")
  eval "$clean"
  others=()
  if ((has_floor)); then
    eval "$fl_cmd"
    F_FL[$name]=$(count_files "$dir")
    eval "$clean"
    eval "$cs_cmd"
    F_CS[$name]=$(count_files "$dir")
    eval "$clean"
    others=(floor "$fl_cmd" stream "$st_cmd" csplit "$cs_cmd")
  else
    F_FL[$name]=- F_CS[$name]=-
  fi

  MEDIAN=()
  if [[ ${FF_OK[$name]} == 1 ]]; then
    mine=(filefg "$ff_cmd")
    [[ $name == gbk-100 ]] && mine+=(utf8out "$u8_cmd")
    if [[ $name == gbk-100 || $name == gbk-10 ]]; then
      mine+=(epub "$ep_cmd")
      if [[ -x $GNU_TIME ]]; then
        eval "'$GNU_TIME' -v -o '$RES/$name-epub-time.txt' ${ep_cmd}" >/dev/null 2>&1 || true
        RSS_EP[$name]=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$RES/$name-epub-time.txt")
      else
        eval "$ep_cmd" >/dev/null 2>&1 || true
      fi
      EP_SIZE[$name]=$(stat -c %s "$dir/book.epub" 2>/dev/null || echo "")
      eval "$clean"
    fi
    if [[ $name == gbk-100 || $name == tiny-200k ]]; then
      "$FILEFG" --plan "$book" >"$BENCH_DIR/$name.plan" 2>/dev/null || true
      eval "$clean"
      eval "$hd_cmd" >/dev/null 2>&1 && F_HD[$name]=$(count_files "$dir")
      eval "$clean"
      mine+=(headings "$hd_cmd")
    fi
    [[ -n $twin ]] && mine+=(twin "$tw_cmd")
    measure "$name" "$clean" "${mine[@]}" "${others[@]}" suggest "$sg_cmd" list "$ls_cmd" \
      plan "$pl_cmd"
    T_FF[$name]=${MEDIAN[filefg]}
    T_U8[$name]=${MEDIAN[utf8out]:-}
    T_EP[$name]=${MEDIAN[epub]:-}
    T_TW[$name]=${MEDIAN[twin]:-}
    T_SG[$name]=${MEDIAN[suggest]}
    T_LS[$name]=${MEDIAN[list]}
    T_PL[$name]=${MEDIAN[plan]}
    T_HD[$name]=${MEDIAN[headings]:-}
  else
    say "   filefg failed (exit status not 0): see $RES/$name-filefg.out"
    ((has_floor)) && measure "$name" "$clean" "${others[@]}"
    T_FF[$name]=""
  fi
  T_FL[$name]=${MEDIAN[floor]:-}
  T_ST[$name]=${MEDIAN[stream]:-}
  T_CS[$name]=${MEDIAN[csplit]:-}
  eval "$clean"
  say "   filefg $(fig "${T_FF[$name]}") s, floor $(fig "${T_FL[$name]}") s," \
    "csplit $(fig "${T_CS[$name]}") s"
done

# The window's run, on the 100 MiB book (the 10 MiB one when that is all there is). It
# prints the wall time of its split run, one-second pause included; each of its runs is
# paired with a command-line run just before it, so both see the same load.
GUI_BOOK="" GUI_T="" GUI_CLI_T=""
if [[ -x $GUI ]]; then
  for b in gbk-100 gbk-10; do
    if [[ -n ${T_FF[$b]:-} ]]; then
      GUI_BOOK=$b
      break
    fi
  done
  if [[ -n $GUI_BOOK ]]; then
    say "== window run on $GUI_BOOK"
    dir=$BENCH_DIR/$GUI_BOOK
    clean=$(clean_cmd "$dir")
    gui_times="" cli_times=""
    : >"$RES/gui.log"
    for ((i = 0; i <= BENCH_RUNS; i++)); do
      eval "$clean"
      t0=$EPOCHREALTIME
      "$FILEFG" -q "$dir/book.txt" >/dev/null 2>&1 || true
      t1=$EPOCHREALTIME
      eval "$clean"
      t=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$GUI" "$dir/book.txt" 2>>"$RES/gui.log" |
        awk '$1 == "seconds" { print $2 }' || true)
      printf 'pair %d: cli %s s, window %s s\n' "$i" "$(calc %.3f "$t1 - $t0")" "${t:-none}" \
        >>"$RES/gui.log"
      if ((i > 0)) && [[ -n $t ]]; then
        gui_times+="$t "
        cli_times+="$(calc %.6f "$t1 - $t0") "
      fi
    done
    eval "$clean"
    if [[ -n $gui_times ]]; then
      GUI_T=$(tr ' ' '\n' <<<"$gui_times" | grep . | median)
      GUI_CLI_T=$(tr ' ' '\n' <<<"$cli_times" | grep . | median)
    fi
  fi
fi

# --- Table ------------------------------------------------------------------------------
{
  printf '\nfilefg benchmark: median of %s runs after one warm-up (%s); %s cores, load %s at start\n' \
    "$BENCH_RUNS" "$([[ $BENCH_TIMER == hyperfine ]] && echo hyperfine || echo shell loop in rounds)" \
    "$(nproc)" "$LOAD_AT_START"
  printf '%-12s %8s %9s %8s %8s %9s %8s %9s %9s %8s %8s %7s  %s\n' book MiB filefg_s stream_s \
    floor_s csplit_s ff/strm ff/floor ff/csplit RSS_MiB RSS/size ms/MiB "files filefg/floor/csplit"
  for name in "${BOOKS[@]}"; do
    mib=$(calc %.6f "${SIZE[$name]} / 1048576")
    ff=${T_FF[$name]}
    r0=- r1=- r2=-
    if [[ -n $ff ]]; then
      ffs=$(calc %.3f "$ff")
      if [[ -n ${T_ST[$name]} ]]; then
        r0=$(calc %.2f "$ff / ${T_ST[$name]}")
        r1=$(calc %.2f "$ff / ${T_FL[$name]}")
        r2=$(calc %.2f "$ff / ${T_CS[$name]}")
      fi
      per=$(calc %.2f "1000 * $ff / $mib")
    else
      ffs=failed per=-
    fi
    if [[ -n ${RSS[$name]} ]]; then
      rss=$(calc %.1f "${RSS[$name]} / 1024")
      rr=$(calc %.2f "${RSS[$name]} * 1024 / ${SIZE[$name]}")
    else
      rss=- rr=-
    fi
    printf '%-12s %8.1f %9s %8s %8s %9s %8s %8s %9s %8s %8s %7s  %s/%s/%s\n' "$name" "$mib" \
      "$ffs" "$(fig "${T_ST[$name]}")" "$(fig "${T_FL[$name]}")" "$(fig "${T_CS[$name]}")" \
      "$r0" "$r1" "$r2" "$rss" "$rr" "$per" \
      "${F_FF[$name]}" "${F_FL[$name]}" "${F_CS[$name]}"
  done
  if [[ -n $GUI_T ]]; then
    printf 'window (filefg-gui-bench) on %s: %.3f s (one-second pause included); CLI in the same rounds %.3f s\n' \
      "$GUI_BOOK" "$GUI_T" "$GUI_CLI_T"
  elif [[ -x $GUI ]]; then
    printf 'window (filefg-gui-bench): no figure (see %s/gui.log)\n' "$RES"
  fi
  printf '\nfinding the marks (they write nothing), median seconds and ratio to the split run\n'
  for name in "${BOOKS[@]}"; do
    [[ -n ${T_SG[$name]:-} && -n ${T_FF[$name]:-} ]] || continue
    printf '%-12s --suggest %7.3f (%.2f x)   --list %7.3f (%.2f x)   --plan %7.3f (%.2f x)\n' \
      "$name" "${T_SG[$name]}" "$(calc %.4f "${T_SG[$name]} / ${T_FF[$name]}")" "${T_LS[$name]}" \
      "$(calc %.4f "${T_LS[$name]} / ${T_FF[$name]}")" "${T_PL[$name]}" \
      "$(calc %.4f "${T_PL[$name]} / ${T_FF[$name]}")"
  done
  for name in "${BOOKS[@]}"; do
    [[ -n ${T_HD[$name]:-} && -n ${T_FF[$name]:-} ]] || continue
    printf '%-12s by plan (--headings) %7.3f s, %s files; by marks %7.3f s, %s files (%.2f x)\n' \
      "$name" "${T_HD[$name]}" "${F_HD[$name]:--}" "${T_FF[$name]}" "${F_FF[$name]}" \
      "$(calc %.4f "${T_HD[$name]} / ${T_FF[$name]}")"
  done
  for name in "${BOOKS[@]}"; do
    [[ -n ${T_EP[$name]:-} && -n ${T_FF[$name]:-} ]] || continue
    printf '%-12s as EPUB (--format epub) %7.3f s (%.2f x the folder run), %s bytes, peak RSS %s MiB\n' \
      "$name" "${T_EP[$name]}" "$(calc %.4f "${T_EP[$name]} / ${T_FF[$name]}")" \
      "${EP_SIZE[$name]:--}" "$(calc %.1f "${RSS_EP[$name]:-0} / 1024")"
  done
  if [[ -n ${T_U8[gbk-100]:-} && -n ${T_FF[gbk-100]:-} ]]; then
    printf '\ngbk-100 written in UTF-8 (--encoding utf-8): %.3f s (%.2f x the GBK output)\n' \
      "${T_U8[gbk-100]}" "$(calc %.4f "${T_U8[gbk-100]} / ${T_FF[gbk-100]}")"
  fi
} | tee "$RES/table.txt"

# --- Targets ----------------------------------------------------------------------------
verdict() {  # verdict TEXT CONDITION|"" DETAIL
  local v
  if [[ -z $2 ]]; then
    v=SKIP
  elif holds "$2"; then
    v=PASS
  else
    v=FAIL
  fi
  printf '%-4s  %-52s %s\n' "$v" "$1" "$3"
}
have() { [[ -n ${T_FF[$1]:-} ]]; }
{
  printf '\ntargets\n'
  for name in "${BOOKS[@]}"; do
    if [[ ${FF_OK[$name]} != 1 ]]; then
      verdict "filefg runs on $name" "0" "exit status not 0"
    fi
  done
  if have gbk-100; then
    verdict "GBK 100 MiB: filefg <= 1.25 x streaming floor" "${T_FF[gbk-100]} <= 1.25 * ${T_ST[gbk-100]}" \
      "$(calc %.3f "${T_FF[gbk-100]}") s vs $(calc %.3f "1.25 * ${T_ST[gbk-100]}") s"
    verdict "GBK 100 MiB: filefg <= 1.3 x whole-book floor" "${T_FF[gbk-100]} <= 1.3 * ${T_FL[gbk-100]}" \
      "$(calc %.3f "${T_FF[gbk-100]}") s vs $(calc %.3f "1.3 * ${T_FL[gbk-100]}") s"
    verdict "GBK 100 MiB: filefg < csplit" "${T_FF[gbk-100]} < ${T_CS[gbk-100]}" \
      "$(calc %.3f "${T_FF[gbk-100]}") s vs $(calc %.3f "${T_CS[gbk-100]}") s"
    verdict "GBK 100 MiB: --suggest <= 0.5 x the split" "${T_SG[gbk-100]} <= 0.5 * ${T_FF[gbk-100]}" \
      "$(calc %.3f "${T_SG[gbk-100]}") s vs $(calc %.3f "0.5 * ${T_FF[gbk-100]}") s"
    verdict "GBK 100 MiB: --list <= 0.5 x the split" "${T_LS[gbk-100]} <= 0.5 * ${T_FF[gbk-100]}" \
      "$(calc %.3f "${T_LS[gbk-100]}") s vs $(calc %.3f "0.5 * ${T_FF[gbk-100]}") s"
    verdict "GBK 100 MiB: --plan <= 0.3 x the split" "${T_PL[gbk-100]} <= 0.3 * ${T_FF[gbk-100]}" \
      "$(calc %.3f "${T_PL[gbk-100]}") s vs $(calc %.3f "0.3 * ${T_FF[gbk-100]}") s"
  else
    verdict "GBK 100 MiB: filefg <= 1.25 x streaming floor" "" "not run"
    verdict "GBK 100 MiB: filefg <= 1.3 x whole-book floor" "" "not run"
    verdict "GBK 100 MiB: filefg < csplit" "" "not run"
    verdict "GBK 100 MiB: --suggest <= 0.5 x the split" "" "not run"
    verdict "GBK 100 MiB: --list <= 0.5 x the split" "" "not run"
    verdict "GBK 100 MiB: --plan <= 0.3 x the split" "" "not run"
  fi
  # The same text in UTF-8 against the streaming floor of the GBK book (the same files out),
  # timed in the same rounds.
  if have utf8-100 && [[ -n ${T_TW[utf8-100]:-} ]]; then
    verdict "UTF-8 100 MiB: filefg <= 1.5 x GBK streaming floor" \
      "${T_FF[utf8-100]} <= 1.5 * ${T_TW[utf8-100]}" \
      "$(calc %.3f "${T_FF[utf8-100]}") s vs $(calc %.3f "1.5 * ${T_TW[utf8-100]}") s ($(calc %.2f "${T_FF[utf8-100]} / ${T_TW[utf8-100]}") x gbk-100's)"
  else
    verdict "UTF-8 100 MiB: filefg <= 1.5 x GBK streaming floor" "" "not run (needs gbk-100 too)"
  fi
  # UTF-16 and Big5 against the streaming floor of the same text in code page 936 (gbk-100
  # for utf16-100, its twin gbk-big5-100 for big5-100), timed in the same rounds.
  for pair in "utf16-100 UTF-16" "big5-100 Big5"; do
    read -r book label <<<"$pair"
    twin=${TWIN[$book]}
    text="$label 100 MiB: filefg <= 1.6 x GBK streaming floor"
    if have "$book" && [[ -n ${T_TW[$book]:-} ]]; then
      verdict "$text" "${T_FF[$book]} <= 1.6 * ${T_TW[$book]}" \
        "$(calc %.3f "${T_FF[$book]}") s vs $(calc %.3f "1.6 * ${T_TW[$book]}") s ($(calc %.2f "${T_FF[$book]} / ${T_TW[$book]}") x $twin's)"
    else
      verdict "$text" "" "not run"
    fi
  done
  # "No slower": within the rounds' noise, 5 %.
  for name in gbk-100 tiny-200k; do
    if [[ -n ${T_HD[$name]:-} && -n ${T_FF[$name]:-} ]]; then
      verdict "$name: the run by plan <= 1.05 x the run by marks" \
        "${T_HD[$name]} <= 1.05 * ${T_FF[$name]}" \
        "$(calc %.3f "${T_HD[$name]}") s vs $(calc %.3f "1.05 * ${T_FF[$name]}") s"
    fi
  done
  if [[ -n ${T_EP[gbk-100]:-} ]]; then
    verdict "EPUB of gbk-100 <= 1.5 x the folder run" "${T_EP[gbk-100]} <= 1.5 * ${T_FF[gbk-100]}" \
      "$(calc %.3f "${T_EP[gbk-100]}") s vs $(calc %.3f "1.5 * ${T_FF[gbk-100]}") s"
    limit=$(calc %.0f "16 * 1048576 + 2 * ${LONGEST[gbk-100]}")
    [[ -n ${RSS_EP[gbk-100]:-} ]] &&
      verdict "EPUB of gbk-100: peak RSS <= 16 MiB + 2 x longest line" \
        "${RSS_EP[gbk-100]} * 1024 <= $limit" \
        "$(calc %.1f "${RSS_EP[gbk-100]} / 1024") MiB vs $(calc %.1f "$limit / 1048576") MiB"
  else
    verdict "EPUB of gbk-100 <= 1.5 x the folder run" "" "not run"
  fi
  if [[ -n ${T_U8[gbk-100]:-} ]]; then
    verdict "UTF-8 output <= 1.2 x GBK output (gbk-100)" "${T_U8[gbk-100]} <= 1.2 * ${T_FF[gbk-100]}" \
      "$(calc %.3f "${T_U8[gbk-100]}") s vs $(calc %.3f "1.2 * ${T_FF[gbk-100]}") s"
  else
    verdict "UTF-8 output <= 1.2 x GBK output (gbk-100)" "" "not run"
  fi
  for name in "${BOOKS[@]}"; do
    # tiny-200k writes 200,001 files: the names a run has written are kept (for the " (2)"
    # of a repeated one), so its memory grows with its files, not its size. Shown, not judged.
    if [[ $name == tiny-* ]]; then
      printf '%-4s  %-52s %s\n' INFO "$name: peak RSS (${F_FF[$name]} files)" \
        "$(calc %.1f "${RSS[$name]:-0} / 1024") MiB"
      continue
    fi
    limit=$(calc %.0f "16 * 1048576 + 2 * ${LONGEST[$name]}")
    if [[ -n ${RSS[$name]} && ${FF_OK[$name]} == 1 ]]; then
      verdict "$name: peak RSS <= 16 MiB + 2 x longest line" "${RSS[$name]} * 1024 <= $limit" \
        "$(calc %.1f "${RSS[$name]} / 1024") MiB vs $(calc %.1f "$limit / 1048576") MiB"
    else
      verdict "$name: peak RSS <= 16 MiB + 2 x longest line" "" "no figure"
    fi
  done
  if have gbk-10 && have gbk-400; then
    p10=$(calc %.6f "${T_FF[gbk-10]} * 1048576 / ${SIZE[gbk-10]}")
    p400=$(calc %.6f "${T_FF[gbk-400]} * 1048576 / ${SIZE[gbk-400]}")
    verdict "GBK 400 MiB time/MiB within 20 % of 10 MiB's" "$p400 <= 1.2 * $p10" \
      "$(calc %.2f "1000 * $p400") vs $(calc %.2f "1000 * $p10") ms/MiB"
  else
    verdict "GBK 400 MiB time/MiB within 20 % of 10 MiB's" "" "not run"
  fi
  for name in oneline-50 tiny-200k; do
    if have $name; then
      verdict "$name: filefg <= 3 x floor" "${T_FF[$name]} <= 3 * ${T_FL[$name]}" \
        "$(calc %.3f "${T_FF[$name]}") s vs $(calc %.3f "3 * ${T_FL[$name]}") s"
    else
      verdict "$name: filefg <= 3 x floor" "" "not run"
    fi
  done
  if [[ -n $GUI_T ]]; then
    verdict "window <= 1.2 x CLI + 1 s ($GUI_BOOK)" "$GUI_T <= 1.2 * $GUI_CLI_T + 1" \
      "$(calc %.3f "$GUI_T") s vs $(calc %.3f "1.2 * $GUI_CLI_T + 1") s"
  else
    verdict "window <= 1.2 x CLI + 1 s" "" "no filefg-gui-bench figure"
  fi
} | tee "$RES/targets.txt"
FAILS=$(grep -c '^FAIL' "$RES/targets.txt" || true)
say ""
say "results in $RES (table.txt, targets.txt, per-book timings and memory reports)"
((FAILS == 0))
