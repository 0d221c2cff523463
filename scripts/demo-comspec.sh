#!/usr/bin/env bash
# The demo's command shell: carries out the two commands the installer runs on an upgrade,
# "/c VL EXPORT VELOMAR.AUT >NUL" and "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL", in the current
# directory, with their output sent nowhere.
[ "${1:-}" = "/c" ] || exit 1
shift
args=()
for word in "$@"; do [ "$word" = ">NUL" ] || args+=("$word"); done
case "${args[0]^^}" in
  VL)
    [ "${args[1]^^}" = EXPORT ] || exit 1
    printf 'Velomar configuration export\r\n' >"${args[2]}"
    ;;
  PKZIP)
    shopt -s nullglob nocaseglob
    files=()
    for pattern in "${args[@]:2}"; do files+=($pattern); done
    [ ${#files[@]} -gt 0 ] && zip -q "${args[1]}" "${files[@]}" >/dev/null
    ;;
  *) exit 1 ;;
esac
