#!/usr/bin/env bash
# PXT_X_DISPLAYS chooses the display numbers with_xvfb.sh tries: a free number
# of the range is taken, one taken by another server is passed over, and a
# setting that is no range is refused.
#   display_range.sh WITH_XVFB
set -u
with_xvfb="$1"
fail() { echo "FAIL $*" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "SKIPPED: Xvfb missing" >&2; exit 77; }

# A range of numbers no other test uses; skip when something else holds them all.
first=170 last=179
free=""
for n in $(seq $first $last); do
  { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } || { free=$n; break; }
done
[ -n "$free" ] || { echo "SKIPPED: displays :$first..:$last all taken" >&2; exit 77; }

got="$(PXT_X_DISPLAYS=$first-$last bash "$with_xvfb" bash -c 'echo "$DISPLAY"')" || fail "with_xvfb.sh failed"
[ "$got" = ":$free" ] || fail "DISPLAY was $got, expected :$free (the first free of :$first..:$last)"
# Nested: the inner run finds the outer server's number taken and goes on to the next.
got="$(PXT_X_DISPLAYS=$first-$last bash "$with_xvfb" bash -c \
  'echo "$DISPLAY"; PXT_X_DISPLAYS='"$first-$last"' bash "$0" bash -c "echo \$DISPLAY"' "$with_xvfb")" ||
  fail "nested with_xvfb.sh failed"
outer="$(echo "$got" | sed -n 1p)" inner="$(echo "$got" | sed -n 2p)"
[ -n "$inner" ] && [ "$outer" != "$inner" ] || fail "nested runs shared a display: $outer and $inner"
for bad in abc 12-3 "90 - 120" ""; do
  [ -z "$bad" ] && continue
  PXT_X_DISPLAYS="$bad" bash "$with_xvfb" true 2>/dev/null
  [ $? -eq 2 ] || fail "PXT_X_DISPLAYS=\"$bad\" was not refused"
done
echo "ok   PXT_X_DISPLAYS: display $outer, nested $inner, bad ranges refused"
