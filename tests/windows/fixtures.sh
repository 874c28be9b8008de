# Files a Windows case starts from: each function writes them into the
# current folder, which is one side's fresh folder of the case. It runs once
# for the Linux side and once for the Windows side, so that both start from
# the same bytes and dates. Sourced by scripts/test-windows; $root is the
# source tree.

none() { :; }

# The sample Pic2 file as PIC.P2 (or the name given), dated 2001-09-09
# 10:46:40 JST.
pic() {
  cp "$root/samples/SAMPLE.P2" "${1:-PIC.P2}"
  touch -d @1000000000 "${1:-PIC.P2}"
}

pic_and_source() {
  pic
  pic SRC.P2
  # Another author, title, work number and stamp in the source.
  printf 'other author      ' | dd of=SRC.P2 bs=1 seek=4 conv=notrunc status=none
  printf 'Copied title                  ' | dd of=SRC.P2 bs=1 seek=32 conv=notrunc status=none
  printf '\x01\x02\x30\x00\x00\x05' | dd of=SRC.P2 bs=1 seek=100 conv=notrunc status=none
  touch -d @1000000000 SRC.P2
}
pic_and_bad_source() { pic; printf 'NOT A PIC2 FILE' > SRC.P2; touch -d @1000000000 SRC.P2; }
not_pic2() { printf 'P2D' > PIC.P2; cat "$root/samples/SAMPLE.P2" >> PIC.P2; touch -d @1000000000 PIC.P2; }
lower_case_pic() { pic pic.p2; }
directory_target() { mkdir X.P2; touch -d @1000000000 X.P2; }
dated_pic() { pic; touch -d '1996-03-03 21:30:00 +0900' PIC.P2; }
pic_before_1980() { pic; touch -d '1975-05-05 12:00:00 +0900' PIC.P2; }
read_only_pic() { pic; chmod 0444 PIC.P2; }
pic_in_dir() { mkdir old.dir; pic old.dir/pic.P2; }
japanese_pic() { pic 絵.P2; }
hangul_pic() { pic 한.P2; }
control_name_pic() { pic "$(printf 'del\x7f\xc2\x9b6n.P2')"; }
short_pic() { head -c 50 "$root/samples/SAMPLE.P2" > PIC.P2; touch -d @1000000000 PIC.P2; }
pic_and_short_source() { pic; head -c 119 "$root/samples/SAMPLE.P2" > SRC.P2; touch -d @1000000000 SRC.P2; }
socket_target() { python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("PIC.P2")'; }
# The header's last stamp, 2106-02-07 15:28:15 in UTC+9.
last_stamp_pic() {
  pic
  printf '\xff\xff\xff\xff' | dd of=PIC.P2 bs=1 seek=102 conv=notrunc status=none
  touch -d @1000000000 PIC.P2
}
pic_dated_2106() { pic; touch -d '2106-02-07 12:34:56 +0900' PIC.P2; }
# The real encoder's files of tests/data, dated as tvsl leaves them.
real_files() {
  local name
  for name in REAL24 NOCOMM RAW15; do cp "$root/tests/data/$name.P2" . && touch -d @825856200 "$name.P2"; done
}
# The real encoder's NOCOMM.P2 with titles that a spreadsheet would run as
# formulas, and a name that it would run too.
formula_titles() {
  local k=0 title
  for title in '=1+1' '-1' "'quoted" '@SUM(1)' '=HYPERLINK("x")' '1/2'; do
    k=$((k + 1))
    cp "$root/tests/data/NOCOMM.P2" "f$k.P2"
    printf '%-30s' "$title" | dd of="f$k.P2" bs=1 seek=32 conv=notrunc status=none
    touch -d @1009149343 "f$k.P2"
  done
  cp f1.P2 '=x.P2' && touch -d @1009149343 '=x.P2'
}
# What every tvsl-info case starts from.
info_files() { pic; pic SRC.P2; pic 絵.P2; }
# A tree for the walk: Pic2 files at three depths, a directory named *.P2,
# names to pass over, and a .P2 file that is not Pic2 (status 2).
info_tree() {
  mkdir -p tree/sub/deeper tree/dir.P2 tree/empty
  pic tree/b.P2; pic tree/A.p2; pic tree/sub/c.P2; pic tree/sub/deeper/d.P2; pic tree/dir.P2/inner.P2
  pic tree/notes.txt; pic tree/x.P2.bak; pic tree/sub/P2
  printf 'no magic' > tree/text.P2 && touch -d @1000000000 tree/text.P2
}
# The tree with a link to a folder outside it, and Pic2 files there that a
# walk must never reach.
tree_with_folder_link() {
  info_tree
  mkdir -p outside/deep && pic outside/far.P2 && pic outside/deep/near.P2
  ln -s ../outside tree/out
}
# The same with a link to an outside file too.
tree_with_file_link() {
  tree_with_folder_link
  ln -s ../../outside/far.P2 tree/sub/far.P2
}
# A tree for texts from the path: a Japanese folder, and a folder name of
# 36 bytes, more than the title holds.
path_texts_tree() {
  mkdir -p tree/夕焼け tree/a-folder-name-of-thirty-six-bytes-x
  pic tree/夕焼け/sea.P2; pic tree/a-folder-name-of-thirty-six-bytes-x/B.P2; pic tree/top.P2
}
# Files for tvsl-set to fail on beside a good one: not Pic2, a directory,
# a header cut short, a date before 1980.
set_mixed() {
  pic
  not_pic2 && mv PIC.P2 BAD.P2 && pic
  mkdir DIR.P2
  head -c 100 "$root/samples/SAMPLE.P2" > SHORT.P2 && touch -d @1000000000 SHORT.P2
  pic OLD.P2 && touch -d '1975-05-05 12:00:00 +0900' OLD.P2
}
# For the undo log: PIC.P2 dated to a fraction of a second that both hosts
# keep (Windows keeps 100 ns); an undo log of someone else's in the way; an
# edit of PIC.P2 after a run.
finely_dated_pics() { pic_and_source; touch -d @1000000000.1234567 PIC.P2; }
pic_and_log() { pic; printf 'notes of mine\n' > undo.log; touch -d @1000000000 undo.log; }
retitle_pic() {
  printf 'Edited after the run          ' | dd of=PIC.P2 bs=1 seek=32 conv=notrunc status=none
  touch -d @1100000000 PIC.P2
}
# Two files and tables for --from: a CSV as a spreadsheet saves it (a
# byte-order mark, CRLF, a quoted cell, a Japanese text), a JSON array, and
# a CSV with a misspelt column.
table_pics() {
  pic
  pic 絵.P2
  printf '\xef\xbb\xbffile,title,work_number,file_date\r\nPIC.P2,"Sea, at dusk",3,2001-02-03T04:05:06+09:00\r\n絵.P2,夕焼け,,\r\n' > t.csv
  printf '[\n{"file": "PIC.P2", "subtitle": "Vol. 2", "time_stamp": "1999-12-31T23:59:59+09:00", "aspect_x": 4, "aspect_y": 3}\n]\n' > t.json
  printf 'file,titel\r\nPIC.P2,x\r\n' > bad.csv
  touch -d @1000000000 t.csv t.json bad.csv
}
# A workbook as a script writes one: the columns in another order, a number
# typed in, a cell with a line break; and one with a formula.
workbook_pics() {
  pic
  pic 絵.P2
  /usr/bin/python3 -c '
import openpyxl
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["title", "file", "work_number"])
ws.append(["Sea,\nat dusk", "PIC.P2", 4242])
ws.append(["夕焼け", "絵.P2", None])
wb.save("t.xlsx")
ws["A3"] = "=1+1"
wb.save("bad.xlsx")
# openpyxl dates the parts and the document with the time of the save: the
# same dates in every setup, so that the Linux and the Windows setups give
# the same bytes whatever second each runs in.
import re, zipfile
for name in ("t.xlsx", "bad.xlsx"):
    with zipfile.ZipFile(name) as z:
        parts = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        for part, data in parts:
            if part == "docProps/core.xml":
                data = re.sub(rb"(<dcterms:(created|modified)[^>]*>)[^<]*", rb"\g<1>2001-09-09T01:46:40Z", data)
            z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)'
  touch -d @1000000000 t.xlsx bad.xlsx
}
