#!/bin/sh
# SPDX-License-Identifier: MIT
# man_test.sh PAGE [WORD...]: renders the manual page PAGE as man does for
# a user, at 80 columns, and fails on any warning groff or man gives, or
# when the rendered page lacks one of the WORDs.
set -u
page=$1
shift
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
unset MAN_KEEP_FORMATTING
MANWIDTH=80 man --warnings -l "$page" >"$out" 2>"$err"
status=$?
failed=0
if [ "$status" -ne 0 ] || [ -s "$err" ]; then
  echo "FAIL: man --warnings -l $page exited with $status and said:"
  cat "$err"
  failed=1
fi
for word in "$@"; do
  if ! grep -q -F -e "$word" "$out"; then
    echo "FAIL: the rendered $page lacks '$word'"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || { cat "$out"; exit 1; }
echo "$page renders without warnings"
