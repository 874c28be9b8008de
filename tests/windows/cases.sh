# The Windows cases: each runs tvsl.exe (or tvsl-info.exe) under wine and,
# for most kinds, the Linux build beside it, and says "ok   LABEL" or FAIL
# lines. Sourced by scripts/test-windows after the harness (harness.sh) and
# the fixtures (fixtures.sh); add a case here, a fixture there.
#
# A case is one line: its kind, then NAMED fields, each one shell word
# NAME=VALUE, in any order. A field not listed for its kind, or a case
# without a label, fails the run. Fields that hold WORDS are split as a
# shell splits a command line, so quotes work: args="PIC 1 'two words'",
# and a $NAME inside single quotes is expanded when the case runs (no file
# names are expanded).
#
#   tvsl_case label="letter a" setup=pic args="PIC a"
#
# tvsl_case: tvsl on a pipe, both builds on the same files, each in a fresh
# folder. Standard output, exit status, and every file's name, size, date
# and bytes must be the same (the Windows output being the Linux output in
# Shift-JIS, with the file line's name as `shown` says).
#   label=TEXT          what the ok or FAIL line says (required)
#   setup=FIXTURE       a function of fixtures.sh run in each folder first (default: none)
#   args=WORDS          the arguments
#   windows_args=WORDS  the Windows side's arguments, where they differ from args
#   input=TEXT          standard input, through printf %b (default: empty)
#   locale=c|utf8       c (default): Linux in the C locale, bytes as they stand;
#                       utf8: Linux in C.UTF-8, its output converted to Shift-JIS
#                       (the Windows side always gets its arguments and
#                       environment as UTF-8)
#   user=nobody         both sides unprivileged (when the tests run as root,
#                       who could open any file for writing)
#   shown=NAME          the name the Windows file line shows, where not the Linux one
#   env=WORDS           NAME=value set on both sides, NAME alone removed;
#                       both sides start from PIC_USER=tester USER=tester
#   linux_env=WORDS     the same on the Linux side only, after env
#   windows_env=WORDS   the same on the Windows side only, after env
#
# info_case: tvsl-info on a pipe, both builds; output, error lines and exit
# status must be the same.
#   label=TEXT          (required)  setup=FIXTURE (default: info_files)  args=WORDS
#   separators=either   the names hold directories: Windows puts a backslash
#                       between a directory and its entry where Linux puts a
#                       slash, and at least one must be there; compared as
#                       slashes
#
# info_lost_case: tvsl-info into a standard output that takes nothing, both
# builds; each must end with 2 and one line on standard error saying so.
#   label=TEXT (required)  setup=FIXTURE (default: info_files)  args=WORDS
#   output=full|closed|pipe  standard output /dev/full, not open at all, or a
#                       pipe whose reader has gone
#   program=tvsl-set|tvsl  tvsl-set or tvsl instead, whose output is lost the
#                       same way; their files must then be the same on both
#                       sides too
#
# set_case: tvsl-set on a pipe, both builds on the same files; output,
# error lines, exit status and every file's name, size, date and bytes must
# be the same. Names are written as they are given or found, so cases that
# print a name keep it ASCII (JSON is UTF-8 on both sides).
#   label=TEXT          (required)  setup=FIXTURE (default: pic)  args=WORDS
#   locale=c|utf8       as for tvsl_case: the Linux side's locale
#   user=nobody         as for tvsl_case
#   env=WORDS           NAME=value on both sides, NAME alone removed;
#                       both sides start from PIC_USER=tester USER=tester
#   separators=either   as for info_case
#
# undo_case: a tvsl-set run that writes an undo log, then its undo; the
# fields are in harness.sh, beside the function.
#
# turns_case: two runs on one file. The first, of tvsl.exe, is started, and
# once it shows its prompt it holds the file; the second, started then, must
# still be waiting two seconds later; then the first gets its typed input,
# and both must end with status 0.
#   label=TEXT  setup=FIXTURE (default: pic)  first=WORDS  prompt=TEXT
#   typed=TEXT (through printf %b)  second=WORDS
#   second_program=tvsl|tvsl-set   what the second run runs (default: tvsl)
#   title=TEXT          PIC.P2's title field is TEXT in Shift-JIS, padded with blanks
#   aspect=X:Y          PIC.P2's aspect ratio words are X and Y
#
# busy_case: on each side a tvsl run holds PIC.P2, waiting at its W prompt,
# while tvsl-set runs; its output, error lines (one of them saying that a
# file is busy) and status must be the same on both sides, and the status
# STATUS; then the holder gets its word, and every file must be the same.
#   label=TEXT  setup=FIXTURE (default: pic_and_source)  args=WORDS  status=N (required)
#
# console_case: tvsl.exe on a terminal (made by `script`), whose console
# shows its texts in the terminal's encoding (UTF-8).
#   label=TEXT  setup=FIXTURE (default: none)  args=WORDS
#   prompt=TEXT keys=KEYS  each key of KEYS (blank-separated, through printf %b)
#                       is typed once PROMPT has shown once more
#   status=N            the exit status (required)
#   shows=TEXT          the console showed TEXT (through printf %b; repeat the
#                       field for more texts)
#   linux_file=NAME     the file NAME ends as the Linux build leaves it after
#                       the same arguments (C locale, no input)
#   title=TEXT          as for turns_case

# ---- tvsl on a pipe -----------------------------------------------------------------
tvsl_case label="usage screen, no arguments"
tvsl_case label="usage screen, input waiting: the pauses take none of it" input='xy\n'
tvsl_case label="usage screen, a file that does not exist" args="NOPE a"
tvsl_case label="usage screen, a special letter without [3rd]" setup=pic args="PIC N"

for letters in A a S s O o T t n D d X x; do
  tvsl_case label="letter $letters" setup=pic args="PIC $letters"
done
tvsl_case label="letters W and w, typed" setup=pic input='Typed-title  sub\n' args="PIC Ww"
tvsl_case label="letter W at the end of input" setup=pic args="PIC W"
tvsl_case label="letter W cut at 30 bytes, the rest for w" setup=pic \
  input='1234567890123456789012345678901234567890\n' args="PIC Ww"
tvsl_case label="letter w, Shift-JIS typed, a character that does not fit" setup=pic \
  input="$(sjis 'サブタイトル')\n" args="PIC w"
tvsl_case label="letters together" setup=pic input='word\n' args="PIC AOTtnWx"

tvsl_case label="special edit N" setup=pic args="PIC N 4660"
tvsl_case label="special edit C" setup=pic_and_source args="PIC C SRC"
tvsl_case label="special edit c, the last special letter" setup=pic_and_source args="PIC 1c SRC"
tvsl_case label="special edit 1, in Japanese" setup=pic locale=utf8 args="PIC 1 タイトル"
tvsl_case label="special edit 2, cut at 8 bytes" setup=pic locale=utf8 args="PIC 2 サブタイトル"
tvsl_case label="special edit 3" setup=pic locale=utf8 args="PIC 3 作者名"
tvsl_case label="letter o, PIC_USER in Japanese" setup=pic locale=utf8 env="PIC_USER=絵師" args="PIC o"
tvsl_case label="letter o, USER" setup=pic env="PIC_USER" args="PIC o"
# Windows takes the author from USERNAME; the Linux side gets the same name in USER.
wine_user=$(wine_user_name)
[ -n "$wine_user" ] || fail "wine gives USERNAME '$wine_user'"
tvsl_case label="letter o, USERNAME where USER is unset" setup=pic \
  env="PIC_USER" linux_env='USER="$wine_user"' windows_env="USER" args="PIC o"

tvsl_case label="D, the file's date into the header" setup=dated_pic args="PIC D"
tvsl_case label="X, the header's stamp kept" setup=dated_pic args="PIC X"

tvsl_case label="a Japanese file name" setup=japanese_pic locale=utf8 args="絵 a"
tvsl_case label="a name Shift-JIS lacks, shown as ?" setup=hangul_pic locale=utf8 shown="?.P2" args="한 a"
tvsl_case label="a directory before a backslash" setup=pic_in_dir shown='old.dir\pic.P2' \
  args="old.dir/pic a" windows_args="'old.dir\pic' a"
tvsl_case label="a directory before a slash" setup=pic_in_dir args="old.dir/pic a"
tvsl_case label="a name in another case" setup=lower_case_pic shown="PIC.P2" args="PIC a"

tvsl_case label="failure: not a Pic2 file" setup=not_pic2 args="PIC a"
tvsl_case label="failure: the copy source not a Pic2 file" setup=pic_and_bad_source args="PIC C SRC"
tvsl_case label="failure: a directory as the target" setup=directory_target args="X a"
tvsl_case label="failure: a file that cannot be opened for update" setup=read_only_pic user=nobody args="PIC aT"
tvsl_case label="failure: [3rd] that Shift-JIS lacks" setup=pic locale=utf8 args="PIC 1 😀"
tvsl_case label="failure: PIC_USER that Shift-JIS lacks" setup=pic locale=utf8 env="PIC_USER=😀" args="PIC o"
tvsl_case label="failure: D on a file dated before 1980" setup=pic_before_1980 args="PIC D"
tvsl_case label="failure: a target shorter than the header" setup=short_pic args="PIC a"
tvsl_case label="failure: a copy source shorter than the header" setup=pic_and_short_source args="PIC C SRC"
tvsl_case label="failure: a socket as the target" setup=socket_target args="PIC a"

tvsl_case label="the header's last stamp at 12:00" setup=last_stamp_pic args="PIC a"
tvsl_case label="the header's last stamp kept" setup=last_stamp_pic args="PIC X"
tvsl_case label="D, a file date in the stamp's last nine hours" setup=pic_dated_2106 args="PIC D"

# A double-byte character that does not fit the title is given back to the
# input file and read again for the subtitle, not split in two.
tvsl_case label="letters W and w, a double-byte character that does not fit the title" setup=pic \
  input="xxxxxxxxxxxxxxxxxxxxxxxxxxxxx$(sjis '本')\n" args="PIC Ww"
# A name's control characters (DEL, and U+009B, the 8-bit CSI; Windows
# names cannot hold C0 controls) are shown as \xNN of their UTF-8 bytes.
control_name=$(printf 'del\x7f\xc2\x9b6n')
tvsl_case label="a name with control characters, shown escaped" setup=control_name_pic locale=utf8 \
  args='"$control_name" a'

# ---- Two runs on one file take turns ----------------------------------------------
# The first waits at its W prompt, holding the file; the second must wait
# for it, and both edits must be in the file at the end.
turns_case label="two runs on one file take turns" setup=pic first="PIC W" prompt=">> " typed='Waited\n' \
  second="PIC a" title=Waited aspect=4:3

# "Fine." that does not arrive: the header written all the same, status 2.
for output in full closed; do
  info_lost_case label="Fine. into a $output standard output" program=tvsl setup=pic output=$output args="PIC a"
done
info_lost_case label="Fine. into a pipe whose reader has gone" program=tvsl setup=pic output=pipe args="PIC a"

# ---- tvsl-info ----------------------------------------------------------------------
info_case label="lines" args="PIC.P2 SRC"
info_case label="JSON and a missing file" args="--json PIC.P2 missing"
# JSON is UTF-8 on every host: a name is not turned into Shift-JIS there.
info_case label="JSON with a Japanese name" args="--json 絵.P2"
info_case label="a socket, not a regular file" setup=socket_target args="PIC.P2"
# An unknown option is shown with its control bytes escaped (tvsl-set's too, below).
info_case label="an unknown option that holds an escape sequence" args=$'\'-\e]2;TITLE\a\' PIC.P2'
# CSV is UTF-8 on every host too, the same bytes: the real encoder's
# Japanese texts, a Japanese name, a failing file, a name whose controls
# become U+FFFD (its bytes in file_hex), and the usage error with --json.
info_case label="CSV of the real encoder's files" setup=real_files args="--csv REAL24.P2 NOCOMM.P2 RAW15.P2 missing"
info_case label="CSV with a Japanese name" args="--csv PIC.P2 絵.P2"
info_case label="CSV of a name with control characters" setup=control_name_pic args='--csv "$control_name.P2"'
info_case label="CSV with JSON, a usage error" args="--csv --json PIC.P2"
info_case label="CSV cells that a spreadsheet would run get an apostrophe" setup=formula_titles \
  args="--csv f1.P2 f2.P2 f3.P2 f4.P2 f5.P2 f6.P2 =x.P2"
info_case label="CSV with its byte-order mark" args="--csv --bom PIC.P2 絵.P2"
info_case label="a workbook, the same bytes" setup=formula_titles args="--xlsx f1.P2 f2.P2 f3.P2 =x.P2 missing"
info_case label="a workbook with a Japanese name" args="--xlsx PIC.P2 絵.P2"
info_case label="a workbook with JSON, a usage error" args="--xlsx --json PIC.P2"
for output in full closed; do
  info_lost_case label="lines into a $output standard output" output=$output args="PIC.P2 SRC"
  info_lost_case label="JSON into a $output standard output" output=$output args="--json PIC.P2 SRC"
  info_lost_case label="CSV into a $output standard output" output=$output args="--csv PIC.P2 SRC"
done
info_lost_case label="lines into a pipe whose reader has gone" output=pipe args="PIC.P2 SRC"
info_lost_case label="JSON into a pipe whose reader has gone" output=pipe args="--json PIC.P2 SRC"
info_lost_case label="CSV into a pipe whose reader has gone" output=pipe args="--csv PIC.P2 SRC"
# The walk: the same files in the same order, only regular .P2 files.
info_case label="-r over a tree" setup=info_tree args="-r tree" separators=either
info_case label="-r with a trailing slash, and a file" setup=info_tree args="--recursive tree/ tree/b.P2" separators=either

# ---- tvsl-set -----------------------------------------------------------------------
set_case label="fields on two files at once" setup=pic_and_source \
  args="--aspect 13:9 --title Spring --number 300 --author-from-env PIC.P2 SRC.P2"
set_case label="a Japanese title cut at a whole character, a subtitle cut at 8 bytes" locale=utf8 \
  args="--title aあいうえおかきくけこさしすせそ --subtitle サブタイトル PIC.P2"
set_case label="a copy with fields that win over it" setup=pic_and_source \
  args="--copy-from SRC.P2 --title Mine --stamp noon PIC.P2"
set_case label="the stamp from the file's date" setup=dated_pic args="--stamp file-date PIC.P2"
set_case label="the stamp from a date, the file's date kept" args="--stamp 1996-03-03T21:30:01 --file-date keep PIC.P2"
set_case label="failing files beside a good one" setup=set_mixed \
  args="--aspect 4:3 PIC.P2 missing.P2 BAD.P2 DIR.P2 SHORT.P2 OLD.P2 --stamp file-date"
set_case label="a file that cannot be opened for writing" setup=read_only_pic user=nobody args="--title T PIC.P2"
set_case label="a dry run" setup=pic_and_source args="--dry-run --title T --number 5 PIC.P2 SRC.P2 missing"
set_case label="JSON with a Japanese name" setup=japanese_pic locale=utf8 args="--json --title T 絵.P2 missing"
set_case label="-r over a tree" setup=info_tree args="-r --aspect 1:1 tree" separators=either
# A link in a walk is never followed: wine shows a Unix link to a folder as
# a reparse point, which the walk leaves alone as Linux does.
set_case label="-r over a tree with a link to an outside folder" setup=tree_with_folder_link \
  args="-r --aspect 1:1 tree" separators=either
info_case label="-r over a tree with a link to an outside folder" setup=tree_with_folder_link args="-r tree" \
  separators=either

# Wine shows a Unix link to a file as a plain file (and cannot make a
# junction or a Windows symbolic link: mklink fails): the walk opens it,
# finds that its final path leads outside the folder walked, and leaves it
# unedited with an error line, where Linux passes over the link unopened.
walk_outside_file_case() {
  label="a walk's file whose final path is outside the folder walked"
  case_failed=0
  local d=$tmp/outside status
  rm -rf "$d" && mkdir -p "$d" && (cd "$d" && tree_with_file_link)
  local before
  before=$(cd "$d" && cksum outside/far.P2 outside/deep/near.P2 && stat -c "%n %Y" outside/far.P2 outside/deep/near.P2)
  set +e
  (cd "$d" && env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      timeout 60 wine "$tmp/tvsl-set.exe" -r --aspect 1:1 tree </dev/null >"$d/out" 2>"$d/err")
  status=$?
  set -e
  [ "$status" = 2 ] || fail "$label: status $status"
  grep -qxF 'tvsl-set: tree\sub\far.P2: leads outside the directory walked' "$d/err" ||
    fail "$label: no such error line in: $(cat "$d/err")"
  [ "$(cd "$d" && cksum outside/far.P2 outside/deep/near.P2 && stat -c "%n %Y" outside/far.P2 outside/deep/near.P2)" = "$before" ] || fail "$label: an outside file changed"
  case_done "tvsl-set $label"
}
walk_outside_file_case
# Texts from each file's path, a copy of some fields, the encoding of the
# texts given: in the C locale --text-encoding utf-8 converts as Windows,
# whose command line is characters, always does.
set_case label="texts from the path over a tree, a title cut to 30 bytes" setup=path_texts_tree locale=utf8 \
  args="-r tree --title '{dir}' --subtitle '{stem}' --author '{{{name}}}'" separators=either
set_case label="--copy-fields title,saver" setup=pic_and_source args="--copy-from SRC.P2 --copy-fields title,saver PIC.P2"
# In the C locale the texts before and after go out as their Shift-JIS
# bytes, as Windows writes them into a pipe.
set_case label="a dry run's Japanese title before and after" \
  args="--text-encoding utf-8 --dry-run --title 夕焼けの海 PIC.P2"
set_case label="--text-encoding utf-8 in the C locale" args="--text-encoding utf-8 --author 山田太郎 PIC.P2"
set_case label="a brace that is no part of a path" args="--title '{folder}' PIC.P2"
set_case label="a usage error touches nothing" args="PIC.P2 --aspect 3:2"
set_case label="an unknown option that holds an escape sequence" args=$'\'--\e[6n\' PIC.P2'
set_case label="a text Shift-JIS lacks is a usage error" locale=utf8 args="--title 😀 PIC.P2"
set_case label="nothing to change" args="PIC.P2"
set_case label="--version" args="--version"
for output in full closed; do
  info_lost_case label="a report into a $output standard output" program=tvsl-set output=$output \
    args="--title T PIC.P2 SRC.P2"
done
# The undo log: each run's log differs (its directory, time and file
# identities), the files and what each run says do not.
undo_case label="a logged run, then its undo: every file and date back" setup=finely_dated_pics \
  args="--undo-log undo.log --title Logged --aspect 4:3 PIC.P2 SRC.P2 missing.P2"
undo_case label="a logged run with --sync, then the undo's dry run in JSON" \
  args="--sync --undo-log undo.log --number 9 PIC.P2 SRC.P2" undo="--undo undo.log --dry-run --json"
undo_case label="an undo leaves a file changed since the run alone" between=retitle_pic \
  args="--undo-log undo.log --title Logged PIC.P2 SRC.P2"
set_case label="an existing undo log touches nothing" setup=pic_and_log args="--undo-log undo.log --title T PIC.P2"
set_case label="an undo of a log that is not one touches nothing" setup=pic_and_log args="--undo undo.log"
set_case label="--from a CSV table a spreadsheet saved" setup=table_pics locale=utf8 args="--from t.csv"
set_case label="--from a JSON table, with an option beside it" setup=table_pics args="--from t.json --number 8"
set_case label="--from a table with a misspelt column touches nothing" setup=table_pics args="--from bad.csv"
set_case label="--from a workbook" setup=workbook_pics locale=utf8 args="--from t.xlsx"
set_case label="--from a workbook with a formula touches nothing" setup=workbook_pics args="--from bad.xlsx"
info_lost_case label="a report into a pipe whose reader has gone" program=tvsl-set output=pipe \
  args="--title T PIC.P2 SRC.P2"
turns_case label="tvsl-set waits for a tvsl run that holds the file" setup=pic first="PIC W" prompt=">> " \
  typed='Waited\n' second="--aspect 4:3 PIC.P2" second_program=tvsl-set title=Waited aspect=4:3
# A file still held after the wait is busy, and the batch goes on; a copy
# source still held is a usage error.
busy_case label="a file held past --wait 1" args="--wait 1 --aspect 1:1 PIC.P2 SRC.P2" status=2
busy_case label="a file held, --wait 0" args="--wait=0 --json --aspect 1:1 PIC.P2 SRC.P2" status=2
busy_case label="a copy source held past --wait 1" args="--wait 1 --copy-from PIC.P2 SRC.P2" status=1

# ---- On a console -------------------------------------------------------------------
console_case label="console: texts in the terminal's encoding, colours, the same file" setup=pic args="PIC a" \
  status=0 shows='\033[32m処理ファイル：PIC.P2\033[m' shows='\033[33m》アスペクト比を４：３に設定しました。\033[m' \
  shows="Fine." linux_file=PIC.P2
console_case label="console: a typed title converted to Shift-JIS" setup=pic args="PIC W" \
  prompt=">> " keys='コンソール題名\r' status=0 title=コンソール題名
console_case label="console: the usage screen, one key at each pause" prompt="---- more ----" keys="x y" \
  status=1 shows="◇ Pic2 is a Graphic-Format. Our thanks go to its designer."
