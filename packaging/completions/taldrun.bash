# bash completion for taldrun: commands, flags, catalog names and design paths.

# Files of the given extensions (any case) and folders, one a line.
_taldrun_files() {
  local cur="$1" f ext
  shift
  while IFS= read -r f; do
    if [ -d "$f" ]; then
      printf '%s\n' "$f"
      continue
    fi
    for ext in "$@"; do
      if [[ "${f,,}" == *."$ext" ]]; then
        printf '%s\n' "$f"
        break
      fi
    done
  done < <(compgen -f -- "$cur")
}

_taldrun() {
  local cur prev cmd flags
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  cmd=""
  [ "${COMP_CWORD}" -gt 1 ] && cmd="${COMP_WORDS[1]}"
  COMPREPLY=()

  case "$prev" in
    -source | --source)
      mapfile -t COMPREPLY < <(compgen -W "lcsc jlcpcb" -- "$cur")
      return ;;
    -boards | --boards)
      return ;;
    -cpl | --cpl)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_taldrun_files "$cur" csv tsv)
      return ;;
    -o | --o)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_taldrun_files "$cur" zip)
      return ;;
    -project | --project)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(_taldrun_files "$cur" kicad_pcb kicad_pro csv tsv)
      return ;;
  esac

  case "$cmd" in
    check) flags="-boards -source -cpl -json -offline -allow-stale -allow-unchecked -timeout -help" ;;
    export) flags="-boards -source -cpl -json -offline -allow-stale -allow-unchecked -timeout -o -force -help" ;;
    *) flags="-project -cpl -source -version -help" ;;
  esac
  if [[ "$cur" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$flags" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  if [ "${COMP_CWORD}" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "check export" -- "$cur")
  fi
  mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(_taldrun_files "$cur" kicad_pcb kicad_pro csv tsv)
}
complete -F _taldrun taldrun
