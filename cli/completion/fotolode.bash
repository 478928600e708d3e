# bash completion for fotolode: its commands, their options, and folders where folders are asked for.

_fotolode() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="devices photos export help"
  local command="" positional=0 device=0 i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if [[ $word == --device ]]; then
      device=1
      ((i++))
    elif [[ $word == --root || $word == --folders || $word == --album || $word == --kind || $word == --password-file ]]; then
      ((i++))
    elif [[ $word != -* ]]; then
      if [[ -z $command ]]; then command=$word; else ((positional++)); fi
    fi
  done

  COMPREPLY=()
  case "$command" in
    "")
      if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--version -V --verbose --help -h" -- "$cur"))
      else
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
      fi
      ;;
    help)
      ((positional == 0)) && COMPREPLY=($(compgen -W "devices photos export" -- "$cur"))
      ;;
    devices)
      if [[ $prev == --root ]]; then
        COMPREPLY=($(compgen -d -- "$cur"))
      elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--root --json --verbose --help" -- "$cur"))
      fi
      ;;
    photos | export)
      # photos takes the backup folder; export the backup folder and the destination; with
      # --device, the device stands for the backup folder.
      local folders=1
      [[ $command == export ]] && folders=2
      ((folders -= device))
      if [[ $prev == --root || $prev == --password-file ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        [[ $prev == --root ]] && COMPREPLY=($(compgen -d -- "$cur"))
      elif [[ $prev == --device ]]; then
        COMPREPLY=()
      elif [[ $command == export && $prev == --folders ]]; then
        COMPREPLY=($(compgen -W "month" -- "$cur"))
      elif [[ $prev == --kind ]]; then
        COMPREPLY=($(compgen -W "photo video" -- "$cur"))
      elif [[ $prev == --album ]]; then
        COMPREPLY=()
      elif [[ $command == export && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--album --kind --edited --folders --compatible --skip-existing --device --root --not-in-newest --password-file --json --verbose --help" -- "$cur"))
      elif [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--album --kind --bytes --device --root --not-in-newest --password-file --json --verbose --help" -- "$cur"))
      elif ((positional < folders)); then
        COMPREPLY=($(compgen -d -- "$cur"))
      fi
      ;;
  esac
  [[ ${#COMPREPLY[@]} -eq 1 && -d ${COMPREPLY[0]} ]] && COMPREPLY=("${COMPREPLY[0]}/")
  return 0
}

complete -o filenames -F _fotolode fotolode
