# What runs a Windows case: the wine prefixes, a run of the Linux build and
# of the Windows build on the same files, and the comparison of their output,
# exit status, file bytes and dates. The cases themselves are in cases.sh
# (whose head says what each field means), the files they start from in
# fixtures.sh. Sourced by scripts/test-windows, which calls harness_start,
# sources the table and ends with harness_end. Needs $root, the source tree.

failures=0
case_failed=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); case_failed=1; }
sjis() { printf '%s' "$1" | iconv -f UTF-8 -t CP932; }

# harness_start LINUX_BUILD WINDOWS_BUILD: a private folder with both
# builds' programs, wine's prefixes in it, and its removal at the end.
harness_start() {
  tmp=$(mktemp -d /tmp/tvsl-wine-XXXXXX)
  chmod 755 "$tmp"  # reachable by the unprivileged runs
  cp "$1/tvsl" "$tmp/tvsl"
  cp "$2/tvsl.exe" "$tmp/tvsl.exe"
  cp "$1/tvsl-info" "$tmp/tvsl-info"
  cp "$2/tvsl-info.exe" "$tmp/tvsl-info.exe"
  cp "$1/tvsl-set" "$tmp/tvsl-set"
  cp "$2/tvsl-set.exe" "$tmp/tvsl-set.exe"
  export WINEDEBUG=-all
  unset DISPLAY WAYLAND_DISPLAY
  # The default prefix is made by the first case that runs wine.
  prefixes=("$tmp/prefix")
  trap harness_cleanup EXIT

  unprivileged=()
  if [ "$(id -u)" -eq 0 ]; then
    # As root every file can be opened for writing; a case with user=nobody
    # runs as nobody, on both sides.
    unprivileged=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    mkdir "$tmp/nobody" && chown 65534:65534 "$tmp/nobody"
    start_prefix "$tmp/nobody/prefix" "${unprivileged[@]}"
  fi
}

harness_cleanup() {
  local p
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k 2>/dev/null && WINEPREFIX=$p wineserver -w || true; done
  rm -rf "$tmp"
}

# harness_end: the summary line, and the status that says whether every case held.
harness_end() {
  if [ "$failures" -ne 0 ]; then
    echo "test-windows: $failures failures"
    exit 1
  fi
  echo "test-windows: every case as on Linux"
}

# The first run creates the prefix, which takes some seconds; the wine
# server started then stays for the runs that follow closely.
start_prefix() {  # start_prefix PREFIX [setpriv arguments]
  local prefix=$1; shift
  prefixes+=("$prefix")
  "$@" env -i PATH=/usr/bin:/bin HOME="$(dirname "$prefix")" WINEPREFIX="$prefix" WINEDEBUG=-all \
    wine "$tmp/tvsl.exe" </dev/null >/dev/null 2>&1 || true
}
# The USERNAME that wine gives a run without USER (the account's name, or
# one that wine's registry keeps from an earlier run).
wine_user_name() {
  env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
    wine cmd /c 'echo %USERNAME%' </dev/null 2>/dev/null | tr -d '\r\n'
}

# ---- Reading a case's fields --------------------------------------------------

# start_case KIND "NAME..." FIELD...: a new case; each FIELD, NAME=VALUE,
# sets the caller's local variable NAME (adds to it where the caller made
# NAME an array). A NAME outside the list, or no label, is a mistake in the
# table: it counts as a failure and the case does not run.
start_case() {
  local kind=$1 known=$2 field name
  shift 2
  case_failed=0
  for field in "$@"; do
    name=${field%%=*}
    if [[ $field != *=* || " $known " != *" $name "* ]]; then
      fail "$kind: '$field' is not one of its fields ($known), written NAME=VALUE"
      return 1
    fi
    if [[ $(declare -p "$name") == "declare -a"* ]]; then
      eval "$name+=(\"\${field#*=}\")"
    else
      printf -v "$name" '%s' "${field#*=}"
    fi
  done
  [ -n "${label:-}" ] || { fail "$kind $*: no label"; return 1; }
}

# case_done TEXT: the case's "ok" line, when none of its checks failed.
case_done() { [ "$case_failed" -ne 0 ] || echo "ok   $1"; }

# shell_words ARRAY TEXT: TEXT split into ARRAY as a shell splits a command
# line (quotes work; no file names are expanded).
shell_words() {
  local -
  set -f
  eval "$1=($2)"
}

# The NAME=value list for env, with bare NAMEs dropped and removing earlier ones.
environment() {
  local -A values=()
  local e name
  for e in "$@"; do
    name=${e%%=*}
    if [[ $e == *=* ]]; then values[$name]=${e#*=}; else unset "values[$name]"; fi
  done
  for name in "${!values[@]}"; do printf '%s\n' "$name=${values[$name]}"; done
}

# fresh_sides DIR SETUP: DIR/linux and DIR/windows, new, each prepared by SETUP.
fresh_sides() {
  local dir=$1 setup=$2
  rm -rf "$dir"; mkdir -p "$dir/linux" "$dir/windows"
  chmod 777 "$dir" "$dir/linux" "$dir/windows"
  if ! (cd "$dir/linux" && $setup) || ! (cd "$dir/windows" && $setup); then
    fail "$label: setup $setup"
    return 1
  fi
}

# header_holds LABEL FILE title=TEXT aspect=X:Y: FILE's header has that
# title (TEXT in Shift-JIS, padded with blanks to the field's 30 bytes)
# and that aspect ratio; an empty value is not checked.
header_holds() {
  local what=$1 file=$2 title=$3 aspect=$4
  if [ -n "$title" ]; then
    [ "$(dd if="$file" bs=1 skip=32 count=30 status=none | od -An -tx1)" = \
      "$(printf '%-30s' "$(sjis "$title")" | od -An -tx1)" ] || fail "$what: the title is not '$title' in Shift-JIS"
  fi
  if [ -n "$aspect" ]; then
    [ "$(od -An -tx1 -j112 -N4 "$file" | tr -d ' ')" = "$(printf '%04x%04x' "${aspect%%:*}" "${aspect#*:}")" ] ||
      fail "$what: the aspect ratio is not $aspect"
  fi
}

# ---- tvsl on a pipe: both builds on the same files ------------------------------
tvsl_case() {
  local label="" setup=none args="" windows_args="" input="" locale=c user="" shown="" env="" linux_env="" windows_env=""
  start_case tvsl_case "label setup args windows_args input locale user shown env linux_env windows_env" "$@" || return 0
  case $locale in c) locale=C ;; utf8) locale=C.UTF-8 ;; *) fail "$label: locale=$locale (c or utf8)"; return 0 ;; esac
  case $user in "" | nobody) ;; *) fail "$label: user=$user (nobody or none)"; return 0 ;; esac

  local args_linux=() args_windows=() words=()
  shell_words args_linux "$args"
  if [ -n "$windows_args" ]; then shell_words args_windows "$windows_args"; else args_windows=("${args_linux[@]}"); fi
  local env_linux=(PIC_USER=tester USER=tester) env_windows=(PIC_USER=tester USER=tester)
  shell_words words "$env"; env_linux+=("${words[@]}"); env_windows+=("${words[@]}")
  shell_words words "$linux_env"; env_linux+=("${words[@]}")
  shell_words words "$windows_env"; env_windows+=("${words[@]}")
  local environment_linux environment_windows
  mapfile -t environment_linux < <(environment "${env_linux[@]}")
  mapfile -t environment_windows < <(environment "${env_windows[@]}")

  local case_dir=$tmp/case
  fresh_sides "$case_dir" "$setup" || return 0
  printf '%b' "$input" > "$case_dir/input"

  local as=() prefix=$tmp/prefix home=$tmp
  if [ "$user" = nobody ] && [ ${#unprivileged[@]} -gt 0 ]; then
    as=("${unprivileged[@]}") prefix=$tmp/nobody/prefix home=$tmp/nobody
  fi

  local status_linux status_windows
  set +e
  (cd "$case_dir/linux" &&
    "${as[@]}" env -i LC_ALL=$locale TZ=UTC "${environment_linux[@]}" \
      timeout 20 "$tmp/tvsl" "${args_linux[@]}" < "$case_dir/input" | cat > "$case_dir/out.linux"
    exit "${PIPESTATUS[0]}")
  status_linux=$?
  # The Windows side in another time zone: no local time may come in.
  (cd "$case_dir/windows" &&
    "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      TZ=America/New_York "${environment_windows[@]}" \
      timeout 60 wine "$tmp/tvsl.exe" "${args_windows[@]}" < "$case_dir/input" 2>"$case_dir/err.windows" |
      cat > "$case_dir/out.windows"
    exit "${PIPESTATUS[0]}")
  status_windows=$?
  set -e

  # What Windows should print: the Linux output with the file line's name
  # replaced where it is shown differently, in Shift-JIS throughout.
  local expected=$case_dir/out.expected
  if [ -n "$shown" ]; then
    local line_label
    line_label=$(printf '\033[32m処理ファイル：')
    [ "$locale" = C ] && line_label=$(sjis "$line_label") && shown=$(sjis "$shown")
    LABEL=$line_label SHOWN=$shown \
      perl -0777 -pe 's/\Q$ENV{LABEL}\E.*?\e\[m\n/$ENV{LABEL}$ENV{SHOWN}\e[m\n/s' "$case_dir/out.linux" > "$expected.raw"
  else
    cp "$case_dir/out.linux" "$expected.raw"
  fi
  if [ "$locale" = C.UTF-8 ]; then
    iconv -f UTF-8 -t CP932 "$expected.raw" > "$expected" || fail "$label: iconv of the Linux output"
  else
    mv "$expected.raw" "$expected"
  fi

  [ "$status_linux" = "$status_windows" ] || fail "$label: status $status_windows, Linux $status_linux"
  cmp -s "$expected" "$case_dir/out.windows" || {
    fail "$label: output differs"
    diff <(od -An -c "$expected") <(od -An -c "$case_dir/out.windows") | head -10 || true
  }
  same_files "$label" "$case_dir"
  case_done "$label (status $status_linux)"
}

# same_files LABEL DIR: every file's size, date and bytes and every other
# entry's name and kind the same in DIR/linux and DIR/windows.
same_files() {
  local what=$1 dir=$2 files_linux files_windows f
  files_linux=$(cd "$dir/linux" && find . -mindepth 1 \( -type f -printf '%P %s %T@\n' \) -o -printf '%P %y\n' | sort)
  files_windows=$(cd "$dir/windows" && find . -mindepth 1 \( -type f -printf '%P %s %T@\n' \) -o -printf '%P %y\n' | sort)
  [ "$files_linux" = "$files_windows" ] || fail "$what: files differ:"$'\n'"$files_linux"$'\n---\n'"$files_windows"
  while IFS= read -r f; do
    cmp -s "$dir/linux/$f" "$dir/windows/$f" || { fail "$what: $f differs"; cmp -l "$dir/linux/$f" "$dir/windows/$f" | head -5 || true; }
  done < <(cd "$dir/linux" && find . -type f -printf '%P\n')
}

# ---- tvsl-info: the same lines, JSON, status and error lines ----------------------
info_case() {
  local label="" setup=info_files args="" separators=""
  start_case info_case "label setup args separators" "$@" || return 0
  local words=()
  shell_words words "$args"
  local d=$tmp/info
  fresh_sides "$d" "$setup" || return 0
  local status_linux status_windows
  set +e
  (cd "$d/linux" && env -i LC_ALL=C TZ=UTC "$tmp/tvsl-info" "${words[@]}" </dev/null 2>"$d/err.linux" | cat > "$d/out.linux"
    exit "${PIPESTATUS[0]}")
  status_linux=$?
  (cd "$d/windows" && env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      TZ=America/New_York timeout 60 wine "$tmp/tvsl-info.exe" "${words[@]}" </dev/null 2>"$d/err.windows" |
      cat > "$d/out.windows"
    exit "${PIPESTATUS[0]}")
  status_windows=$?
  set -e
  if [ "$separators" = either ]; then
    grep -q '\\' "$d/out.windows" || fail "tvsl-info $label: no backslash in the Windows names"
    for out in out err; do tr '\\' / < "$d/$out.windows" > "$d/$out.slashes" && mv "$d/$out.slashes" "$d/$out.windows"; done
  fi
  [ "$status_linux" = "$status_windows" ] || fail "tvsl-info $label: status $status_windows, Linux $status_linux"
  cmp -s "$d/out.linux" "$d/out.windows" || fail "tvsl-info $label: output differs"
  cmp -s "$d/err.linux" "$d/err.windows" || fail "tvsl-info $label: error lines differ"
  case_done "tvsl-info $label (status $status_linux)"
}

# ---- tvsl-set: the same files, output, error lines and status ---------------------
set_case() {
  local label="" setup=pic args="" locale=c user="" env="" separators=""
  start_case set_case "label setup args locale user env separators" "$@" || return 0
  case $locale in c) locale=C ;; utf8) locale=C.UTF-8 ;; *) fail "$label: locale=$locale (c or utf8)"; return 0 ;; esac
  case $user in "" | nobody) ;; *) fail "$label: user=$user (nobody or none)"; return 0 ;; esac
  local words=() env_words=() environment_both
  shell_words words "$args"
  shell_words env_words "$env"
  mapfile -t environment_both < <(environment PIC_USER=tester USER=tester "${env_words[@]}")
  local d=$tmp/set
  fresh_sides "$d" "$setup" || return 0
  local as=() prefix=$tmp/prefix home=$tmp
  if [ "$user" = nobody ] && [ ${#unprivileged[@]} -gt 0 ]; then
    as=("${unprivileged[@]}") prefix=$tmp/nobody/prefix home=$tmp/nobody
  fi
  local status_linux status_windows
  set +e
  (cd "$d/linux" && "${as[@]}" env -i LC_ALL=$locale TZ=UTC "${environment_both[@]}" \
      timeout 20 "$tmp/tvsl-set" "${words[@]}" </dev/null 2>"$d/err.linux" | cat > "$d/out.linux"
    exit "${PIPESTATUS[0]}")
  status_linux=$?
  (cd "$d/windows" && "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$home" WINEPREFIX="$prefix" WINEDEBUG=-all \
      LC_ALL=C.UTF-8 TZ=America/New_York "${environment_both[@]}" \
      timeout 60 wine "$tmp/tvsl-set.exe" "${words[@]}" </dev/null 2>"$d/err.windows" | cat > "$d/out.windows"
    exit "${PIPESTATUS[0]}")
  status_windows=$?
  set -e
  if [ "$separators" = either ]; then
    grep -q '\\' "$d/out.windows" "$d/err.windows" || fail "tvsl-set $label: no backslash in the Windows names"
    for out in out err; do tr '\\' / < "$d/$out.windows" > "$d/$out.slashes" && mv "$d/$out.slashes" "$d/$out.windows"; done
  fi
  [ "$status_linux" = "$status_windows" ] || fail "tvsl-set $label: status $status_windows, Linux $status_linux"
  cmp -s "$d/out.linux" "$d/out.windows" || {
    fail "tvsl-set $label: output differs"
    diff "$d/out.linux" "$d/out.windows" | head -10 || true
  }
  cmp -s "$d/err.linux" "$d/err.windows" || {
    fail "tvsl-set $label: error lines differ"
    diff "$d/err.linux" "$d/err.windows" | head -10 || true
  }
  same_files "tvsl-set $label" "$d"
  case_done "tvsl-set $label (status $status_linux)"
}

# ---- tvsl-set with an undo log, then its undo ----------------------------------
# set_sides DIR ARGS...: tvsl-set on both sides of DIR, in the C locale;
# output, error lines and status in DIR/{out,err,status}.{linux,windows}.
set_sides() {
  local d=$1; shift
  set +e
  (cd "$d/linux" && env -i LC_ALL=C TZ=UTC PIC_USER=tester USER=tester \
      timeout 20 "$tmp/tvsl-set" "$@" </dev/null 2>"$d/err.linux" | cat > "$d/out.linux"
    exit "${PIPESTATUS[0]}")
  echo $? > "$d/status.linux"
  (cd "$d/windows" && env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
      TZ=America/New_York PIC_USER=tester USER=tester \
      timeout 60 wine "$tmp/tvsl-set.exe" "$@" </dev/null 2>"$d/err.windows" | cat > "$d/out.windows"
    exit "${PIPESTATUS[0]}")
  echo $? > "$d/status.windows"
  set -e
}

# same_run WHAT DIR: the two sides of set_sides said and ended the same.
same_run() {
  local what=$1 d=$2 f
  for f in status out err; do
    cmp -s "$d/$f.linux" "$d/$f.windows" || {
      fail "$what: $f differs"
      diff "$d/$f.linux" "$d/$f.windows" | head -10 || true
    }
  done
}

# undo_case: a tvsl-set run that writes the undo log undo.log, then (after
# `between` on each side) its undo, both builds on the same files. Each run's
# output, error lines and status must be the same on both sides, and every
# file but the log the same after each run (the logs hold the working
# directory, the time and the file identities, which differ); with
# between=none the undo (but for a dry run) must give back every file as
# the setup made it.
#   label=TEXT  setup=FIXTURE (default: pic_and_source)  args=WORDS (the logged run)
#   between=FIXTURE  run in each side's folder between the two (default: none)
#   undo=WORDS  the undo's arguments (default: --undo undo.log)
undo_case() {
  local label="" setup=pic_and_source args="" between=none undo="--undo undo.log"
  start_case undo_case "label setup args between undo" "$@" || return 0
  local d=$tmp/undo words=() side
  fresh_sides "$d" "$setup" || return 0
  cp -a "$d/linux" "$d/start"
  shell_words words "$args"
  set_sides "$d" "${words[@]}"
  same_run "tvsl-set $label, the logged run" "$d"
  for side in linux windows; do
    [ -s "$d/$side/undo.log" ] || fail "tvsl-set $label: no log on $side"
    mv "$d/$side/undo.log" "$d/undo.log.$side"
  done
  [ "$(wc -l < "$d/undo.log.linux")" = "$(wc -l < "$d/undo.log.windows")" ] ||
    fail "tvsl-set $label: the logs hold different counts of lines"
  same_files "tvsl-set $label, after the logged run" "$d"
  for side in linux windows; do
    (cd "$d/$side" && $between) || fail "$label: $between"
    mv "$d/undo.log.$side" "$d/$side/undo.log"
  done
  shell_words words "$undo"
  set_sides "$d" "${words[@]}"
  same_run "tvsl-set $label, the undo" "$d"
  for side in linux windows; do mv "$d/$side/undo.log" "$d/undo.log.$side"; done
  same_files "tvsl-set $label, after the undo" "$d"
  if [ "$between" = none ] && [[ " $undo " != *" --dry-run "* ]]; then
    mkdir -p "$d/as-set-up" && rm -rf "$d/as-set-up/linux" && mv "$d/start" "$d/as-set-up/linux"
    rm -rf "$d/as-set-up/windows" && cp -a "$d/windows" "$d/as-set-up/windows"
    same_files "tvsl-set $label, the undo against the files as they were" "$d/as-set-up"
  fi
  case_done "tvsl-set $label (status $(cat "$d/status.linux") after the undo)"
}

# Into a standard output that takes nothing: each side must end with 2 and
# one line on standard error that says so; the hosts' own words for the
# error differ, so the lines are not compared.
# Runs a command with standard output as `output` says: /dev/full, not
# open at all, or a pipe whose reader has gone before the run starts.
run_losing_output() {  # run_losing_output OUTPUT COMMAND...
  local output=$1; shift
  case $output in
    full) "$@" >/dev/full ;;
    closed) "$@" >&- ;;
    pipe) python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.run(sys.argv[1:], stdout=w).returncode % 256)' "$@" ;;
  esac
}

info_lost_case() {
  local label="" setup=info_files args="" output="" program=tvsl-info
  start_case info_lost_case "label setup args output program" "$@" || return 0
  case $program in tvsl | tvsl-info | tvsl-set) ;; *) fail "$label: program=$program (tvsl, tvsl-info or tvsl-set)"; return 0 ;; esac
  local words=()
  shell_words words "$args"
  case $output in
    full | closed | pipe) ;;
    *) fail "$program $label: output=$output is neither full, closed nor pipe"; return 0 ;;
  esac
  local d=$tmp/info-lost
  fresh_sides "$d" "$setup" || return 0
  local status_linux status_windows side
  set +e
  (cd "$d/linux" && run_losing_output "$output" env -i LC_ALL=C TZ=UTC "$tmp/$program" "${words[@]}" \
      </dev/null 2>"$d/err.linux")
  status_linux=$?
  (cd "$d/windows" && run_losing_output "$output" env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" \
      WINEDEBUG=-all LC_ALL=C.UTF-8 timeout 60 wine "$tmp/$program.exe" "${words[@]}" </dev/null 2>"$d/err.windows")
  status_windows=$?
  set -e
  [ "$status_linux" = 2 ] && [ "$status_windows" = 2 ] ||
    fail "$program $label: status $status_windows, Linux $status_linux"
  for side in linux windows; do
    [ "$(wc -l < "$d/err.$side")" = 1 ] && grep -q "^$program: standard output: " "$d/err.$side" ||
      fail "$program $label: $side said: $(cat "$d/err.$side")"
  done
  # The run went to its end all the same.
  [ "$program" = tvsl-info ] || same_files "$program $label" "$d"
  case_done "$program $label (status 2)"
}

# ---- Two runs of tvsl.exe on one file ----------------------------------------------
wine_in_turns() {  # wine_in_turns OUTPUT PROGRAM ARGS...: a run in the current folder
  local output=$1 program=$2; shift 2
  env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
    timeout 60 wine "$tmp/$program.exe" "$@" 2>/dev/null | cat > "$output"
  exit "${PIPESTATUS[0]}"
}

turns_case() {
  local label="" setup=pic first="" prompt="" typed="" second="" second_program=tvsl title="" aspect=""
  start_case turns_case "label setup first prompt typed second second_program title aspect" "$@" || return 0
  [ -n "$prompt" ] || { fail "$label: no prompt"; return 0; }
  local first_words=() second_words=()
  shell_words first_words "$first"
  shell_words second_words "$second"
  local turns=$tmp/turns out=$tmp/turns.out
  rm -rf "$turns" "$out"; mkdir -p "$turns" "$out"
  (cd "$turns" && $setup) || { fail "$label: setup $setup"; return 0; }
  mkfifo "$turns/keys"
  : > "$out/first"
  (cd "$turns" && wine_in_turns "$out/first" tvsl "${first_words[@]}" < keys) & local first_run=$!
  exec 7> "$turns/keys"
  local _
  for _ in $(seq 300); do
    grep -qF -- "$prompt" "$out/first" && break
    sleep 0.1
  done
  grep -qF -- "$prompt" "$out/first" || fail "$label: the first run did not show its prompt"
  (cd "$turns" && wine_in_turns "$out/second" "$second_program" "${second_words[@]}" < /dev/null) & local second_run=$!
  sleep 2
  kill -0 "$second_run" 2>/dev/null || fail "$label: the second run did not wait for the first"
  printf '%b' "$typed" >&7
  exec 7>&-
  wait "$first_run" || fail "$label: the first run failed"
  wait "$second_run" || fail "$label: the second run failed"
  header_holds "$label" "$turns/PIC.P2" "$title" "$aspect"
  case_done "$label"
}

# busy_case: on each side a tvsl run holds PIC.P2 (it waits at its W
# prompt), and tvsl-set runs beside it; then the holder gets its word.
busy_case() {
  local label="" setup=pic_and_source args="" status=""
  start_case busy_case "label setup args status" "$@" || return 0
  [ -n "$status" ] || { fail "$label: no status"; return 0; }
  local words=() environment_both
  shell_words words "$args"
  mapfile -t environment_both < <(environment PIC_USER=tester USER=tester)
  local d=$tmp/busy
  fresh_sides "$d" "$setup" || return 0
  mkfifo "$d/keys.linux" "$d/keys.windows"
  : > "$d/held.linux"; : > "$d/held.windows"
  (cd "$d/linux" && env -i LC_ALL=C TZ=UTC "${environment_both[@]}" timeout 60 "$tmp/tvsl" PIC W \
      < "$d/keys.linux" > "$d/held.linux" 2>/dev/null) & local holder_linux=$!
  exec 7> "$d/keys.linux"
  (cd "$d/windows" && wine_in_turns "$d/held.windows" tvsl PIC W < "$d/keys.windows") & local holder_windows=$!
  exec 8> "$d/keys.windows"
  local side _
  for side in linux windows; do
    for _ in $(seq 300); do
      grep -qF -- ">> " "$d/held.$side" && break
      sleep 0.1
    done
    grep -qF -- ">> " "$d/held.$side" || fail "$label: the $side holder did not show its prompt"
  done
  local status_linux status_windows
  set +e
  (cd "$d/linux" && env -i LC_ALL=C TZ=UTC "${environment_both[@]}" \
      timeout 20 "$tmp/tvsl-set" "${words[@]}" </dev/null 2>"$d/err.linux" | cat > "$d/out.linux"
    exit "${PIPESTATUS[0]}")
  status_linux=$?
  (cd "$d/windows" && env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all \
      LC_ALL=C.UTF-8 TZ=America/New_York "${environment_both[@]}" \
      timeout 60 wine "$tmp/tvsl-set.exe" "${words[@]}" </dev/null 2>"$d/err.windows" | cat > "$d/out.windows"
    exit "${PIPESTATUS[0]}")
  status_windows=$?
  set -e
  printf 'Held\n' >&7; exec 7>&-
  printf 'Held\n' >&8; exec 8>&-
  wait "$holder_linux" || fail "$label: the Linux holder failed"
  wait "$holder_windows" || fail "$label: the Windows holder failed"
  [ "$status_windows" = "$status" ] || fail "tvsl-set $label: status $status_windows, not $status"
  [ "$status_linux" = "$status_windows" ] || fail "tvsl-set $label: status $status_windows, Linux $status_linux"
  grep -qF "busy: another program holds its lock" "$d/err.windows" || fail "tvsl-set $label: nothing busy"
  local out
  for out in out err; do
    cmp -s "$d/$out.linux" "$d/$out.windows" || {
      fail "tvsl-set $label: $out differs"
      diff "$d/$out.linux" "$d/$out.windows" | head -10 || true
    }
  done
  same_files "tvsl-set $label" "$d"
  case_done "tvsl-set $label (status $status_linux)"
}

# ---- tvsl.exe on a console -----------------------------------------------------------
# Wine gives a program on a terminal a console that shows it in the
# terminal's encoding; `script` makes the terminal and keeps what it showed.
# Each key is typed once the program shows that it waits for one (its
# console may drop what was typed before it started).
console_run() {  # console_run SETUP PROMPT KEYS ARGS...: output in $tmp/console/out, status in console_status
  local setup=$1 prompt=$2 keys=$3; shift 3
  rm -rf "$tmp/console"; mkdir -p "$tmp/console/work"
  (cd "$tmp/console/work" && $setup)
  # Enter is a carriage return for the console; the terminal must not turn
  # it into a line feed before wine's console has taken the terminal over.
  local command="stty -icrnl; wine $(printf '%q ' "$tmp/tvsl.exe" "$@")" shown=$tmp/console/shown
  local key_list=()
  read -ra key_list <<<"$keys"
  : > "$shown"
  set +e
  (cd "$tmp/console/work" &&
    { n=0
      for key in "${key_list[@]}"; do
        n=$((n + 1))
        for _ in $(seq 300); do
          [ "$(grep -oF -- "$prompt" "$shown" | wc -l)" -ge $n ] && break
          sleep 0.1
        done
        printf '%b' "$key"
      done
      # Until the program has ended, so that the terminal stays open.
      while [ -z "$(grep -F 'Script done' "$shown")" ]; do sleep 0.1; done
    } | env -i PATH=/usr/bin:/bin HOME="$tmp" WINEPREFIX="$tmp/prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 TERM=xterm \
        PIC_USER=tester USER=tester timeout 60 script -qefc "$command" "$shown" >/dev/null)
  console_status=$(sed -n 's/.*COMMAND_EXIT_CODE="\([0-9]*\)".*/\1/p' "$shown")
  set -e
  tr -d '\r' < "$shown" > "$tmp/console/out"
}

console_case() {
  local label="" setup=none args="" prompt="" keys="" status="" shows=() linux_file="" title=""
  start_case console_case "label setup args prompt keys status shows linux_file title" "$@" || return 0
  [ -n "$status" ] || { fail "$label: no status"; return 0; }
  local words=()
  shell_words words "$args"
  console_run "$setup" "$prompt" "$keys" "${words[@]}"
  [ "$console_status" = "$status" ] || fail "$label: status $console_status"
  local text
  for text in "${shows[@]}"; do
    text=$(printf '%b' "$text")
    grep -qF -- "$text" "$tmp/console/out" || fail "$label: the console did not show: $text"
  done
  if [ -n "$linux_file" ]; then
    local linux=$tmp/console-linux
    rm -rf "$linux"; mkdir -p "$linux"
    (cd "$linux" && $setup && env -i LC_ALL=C "$tmp/tvsl" "${words[@]}" </dev/null >/dev/null) ||
      fail "$label: the Linux run failed"
    cmp -s "$tmp/console/work/$linux_file" "$linux/$linux_file" || fail "$label: the file differs from Linux's"
  fi
  header_holds "$label" "$tmp/console/work/PIC.P2" "$title" ""
  case_done "$label"
}
