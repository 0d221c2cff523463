#!/usr/bin/env bash
# The demo's command shell: carries out the two commands the installer runs on an upgrade,
# "/c VL EXPORT VELOMAR.AUT >NUL" and "/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL", in the current
# directory, with their output sent nowhere. The sample's VL.EXE is an MS-DOS program, which
# this host does not run (DOSBox, FreeDOS and the browser page run it), so the export is written
# here in its stead, and says so.
[ "${1:-}" = "/c" ] || exit 1
shift
args=()
for word in "$@"; do [ "$word" = ">NUL" ] || args+=("$word"); done
case "${args[0]^^}" in
  VL)
    [ "${args[1]^^}" = EXPORT ] || exit 1
    printf '%s\r\n' "; Velomar configuration, exported by the host demo's command shell" \
      "; in place of the sample VL.EXE, an MS-DOS program that this host does not run" \
      >"${args[2]}"
    ;;
  PKZIP)
    shopt -s nullglob nocaseglob
    files=()
    for pattern in "${args[@]:2}"; do files+=($pattern); done
    [ ${#files[@]} -gt 0 ] && zip -q "${args[1]}" "${files[@]}" >/dev/null
    ;;
  *) exit 1 ;;
esac
