#!/usr/bin/env bash
# Every option that `PROGRAM --help` names must be in its manual page too, so a new option
# cannot ship undocumented in `man`.
#
#   manual_covers_help.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1
manual=$2

help=$("$program" --help)
# Options as the help writes them: a word starting with - or --, at the start of a line or
# after a space, "[", "|" or ",".
options=$(grep -oE -- '(^|[][ |,])--?[[:alnum:]][[:alnum:]-]*' <<<"$help" | sed -E 's/^[][ |,]//' | sort -u)
[ -n "$options" ] || { echo "no options found in $program --help" >&2; exit 1; }
# The manual's text with roff's escaped hyphens and font changes undone.
text=$(sed -E 's/\\-/-/g; s/\\f[BIRP]//g' "$manual")

missing=()
for option in $options; do
    if ! grep -qE -- "(^|[^[:alnum:]-])${option}([^[:alnum:]-]|$)" <<<"$text"; then
        missing+=("$option")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "$(basename "$manual") lacks options that $(basename "$program") --help lists: ${missing[*]}" >&2
    exit 1
fi
echo "$(basename "$manual") covers $(wc -w <<<"$options") options of $(basename "$program") --help"
