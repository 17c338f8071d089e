#!/bin/bash
# SPDX-License-Identifier: MIT
# completion_test.sh COMPLETION: loads the bash completion of bukvoplet-cli
# as bash-completion does and checks what it offers for a table of command
# lines, in a scratch folder with a few files in it.
set -u
completion=$(realpath "$1")

source /usr/share/bash-completion/bash_completion || exit 1
source "$completion" || exit 1
# compopt works only while bash itself is completing; what it sets is not
# what these checks look at.
compopt() { :; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir verses
touch verse-one.txt verse-two.txt other.txt

# offered LINE: what completing at the end of LINE offers, sorted, one line.
offered() {
  COMP_LINE=$1
  COMP_POINT=${#COMP_LINE}
  read -r -a COMP_WORDS <<<"$COMP_LINE"
  [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _bukvoplet_cli bukvoplet-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

failures=0
# expect LINE WANTED: completing LINE offers exactly WANTED.
expect() {
  local got
  got=$(offered "$1")
  if [[ $got != "$2" ]]; then
    echo "FAIL: '$1' offers [$got], expected [$2]"
    failures=$((failures + 1))
  fi
}
# The modes and options, listed here apart from the table the completion is
# made from: a mode or an option missing from the table, or one the table
# makes up, fails here.
modes="acrostic capitals find initials mask"
reading="--encoding= --generate= --help --version"
views="$reading --raw"
acrostic="$reading --check= --diagonal --fold --last --letter="
find_options="--color= --encoding= --exclude= --exclude-dir= --files-with-matches --format= --generate= --help --include= --jobs= --lang= --max-expect= --no-messages --null --quiet --show --top= --version"
all="--check= --color= --diagonal --encoding= --exclude= --exclude-dir= --files-with-matches --fold --format= --generate= --help --include= --jobs= --lang= --last --letter= --max-expect= --no-messages --null --quiet --raw --show --top= --version"
sorted() { tr ' ' '\n' <<<"$1" | sort | tr '\n' ' ' | sed 's/ $//'; }

# Where a mode is due: the modes, exactly.
expect "bukvoplet-cli " "$modes"
expect "bukvoplet-cli --raw " "$modes"
expect "bukvoplet-cli --encoding cp1251 " "$modes"
expect "bukvoplet-cli --encoding=cp1251 " "$modes"
expect "bukvoplet-cli -j 2 " "$modes"
expect "bukvoplet-cli ini" "initials"
expect "bukvoplet-cli --raw ma" "mask"
expect "bukvoplet-cli f" "find"
# A file name never stands where the mode is due.
expect "bukvoplet-cli verse" ""

# Options: all of them before the mode, each mode's own after it.
expect "bukvoplet-cli --" "$(sorted "$all")"
expect "bukvoplet-cli mask --" "$(sorted "$views")"
expect "bukvoplet-cli capitals --" "$(sorted "$views")"
expect "bukvoplet-cli acrostic --" "$(sorted "$acrostic")"
expect "bukvoplet-cli find --" "$(sorted "$find_options")"
expect "bukvoplet-cli --r" "--raw"

# The values with choices, in both spellings, and as each mode takes them.
expect "bukvoplet-cli mask --encoding=" "cp1251 utf-8"
expect "bukvoplet-cli mask --encoding u" "utf-8"
expect "bukvoplet-cli find --encoding=" "cp1251 koi8-r utf-16be utf-16le utf-8"
expect "bukvoplet-cli find --encoding k" "koi8-r"
expect "bukvoplet-cli --encoding=" "cp1251 koi8-r utf-16be utf-16le utf-8"
expect "bukvoplet-cli find --lang=" "en ru"
expect "bukvoplet-cli find --color " "always auto never"
expect "bukvoplet-cli find --format=" "json tsv"
expect "bukvoplet-cli --generate=" "complete-bash man"
# A value that is a number or a word is the user's to type.
expect "bukvoplet-cli acrostic --letter=" ""
expect "bukvoplet-cli acrostic --check " ""
expect "bukvoplet-cli find --top=" ""
expect "bukvoplet-cli find -j " ""

# After the mode: file names, and folders.
expect "bukvoplet-cli mask verse-" "verse-one.txt verse-two.txt"
expect "bukvoplet-cli initials --raw o" "other.txt"
expect "bukvoplet-cli capitals v" "verse-one.txt verse-two.txt verses"
expect "bukvoplet-cli -- mask verse-o" "verse-one.txt"
expect "bukvoplet-cli find --top 3 ve" "verse-one.txt verse-two.txt verses"

if ((failures)); then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "all completion checks passed"
