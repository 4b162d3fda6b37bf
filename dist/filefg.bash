# bash completion for filefg: its options, and .txt books (or folders) for the source.
_filefg() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local opts="--mark1 --mark2 --mark3 --match-case --no-number --source-encoding --encoding --format --open -q --quiet --suggest --auto --headings --list --plan --json -r --recursive -j --jobs -h --help --version"

  case $prev in
    --mark1) COMPREPLY=($(compgen -W '第%卷' -- "$cur")); return ;;
    --mark2) COMPREPLY=($(compgen -W '第%章' -- "$cur")); return ;;
    --mark3) COMPREPLY=($(compgen -W '第%部分//第%节//' -- "$cur")); return ;;
    --source-encoding)
      COMPREPLY=($(compgen -W 'auto gbk gb18030 big5 utf-8 utf-16le utf-16be windows-1252' -- "$cur")); return ;;
    --encoding) COMPREPLY=($(compgen -W 'gbk utf-8' -- "$cur")); return ;;
    --format) COMPREPLY=($(compgen -W 'folder epub' -- "$cur")); return ;;
    -j|--jobs) COMPREPLY=($(compgen -W "1 2 3 4" -- "$cur")); return ;;
    --headings) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$opts" -- "$cur"))
    return
  fi
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -X '!*.[tT][xX][tT]' -- "$cur") $(compgen -d -- "$cur"))
}
complete -F _filefg filefg
