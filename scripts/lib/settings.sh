# shellcheck shell=bash
# The numeric settings that the scripts take from the environment, read in one place:
#
#   setting_number VAR NAME DEFAULT MIN [MAX]
#
# sets the shell variable VAR to the value of the environment variable NAME, or to DEFAULT where
# NAME is unset or empty. A value that is not a whole number from MIN to MAX (digits only, leading
# zeros read as decimal, not octal) ends the script with one line that names the variable and
# the value, and exit code 2: a script reads its settings first, so that it stops before it does
# anything. Without MAX any number of up to 18 digits will do.
setting_number() {
  local var=$1 name=$2 default=$3 min=$4 max=${5:-} value=${!2:-} range
  if [ -z "$value" ]; then
    printf -v "$var" '%s' "$default"
    return 0
  fi
  if [ -n "$max" ]; then range="from $min to $max"; else range="of at least $min"; fi
  if [[ $value =~ ^0*([0-9]{1,18})$ ]] && ((10#${BASH_REMATCH[1]} >= min)) &&
    { [ -z "$max" ] || ((10#${BASH_REMATCH[1]} <= max)); }; then
    printf -v "$var" '%s' "$((10#${BASH_REMATCH[1]}))"
    return 0
  fi
  echo "$(basename "$0"): $name=$value is not a whole number $range" >&2
  exit 2
}
