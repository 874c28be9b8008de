// This file is compiled with the execution character set CP932: every
// Japanese literal below is stored as its Shift-JIS bytes.
#include "driver/console.hpp"

#include <cstring>

#include "console/shown_text.hpp"
#include "platform/host.hpp"

namespace {

// Counted in entries of usage_lines, not in screen rows: the first entry has a line feed of its
// own and takes two rows.
constexpr int page_length = 14;

// The length comes from strlen and the text is never a format, so a "%" in it is printed as it is.
void write_text(const char* text) { host_console_text(text, std::strlen(text)); }

}  // namespace

// show_usage stops at the closing empty string, so no entry before it may be empty.
const char* const usage_lines[] = {
    "\033[31mファイルが開けない、または、パラメータが足りません。\n",
    "------------------------------------------------------------",
    "使い方 : ",
    "         TVSL [File Name].p2 [Option] ([3rd])",
    "------------------------------------------------------------",
    "[Option]の位置に必要なオプションを続けて羅列します",
    "        A ... アスペクト比を 13:9 にする",
    "        a ... アスペクト比を  4:3 にする",
    "      S,s ... アスペクト比を  1:1 にする",
    "        O ... 作者の部分を空白文字列にする",
    "        o ... 作者の部分を環境変数 PIC_USER or USERにする",
    "        T ... タイトル部分を空白文字列にする",
    "        t ... サブタイトル部分を空白文字列にする",
    "      D,d ... DOS のタイムスタンプを吸い込む",
    "        n ... 作品番号を１にする",
    "        W ... タイトル文字列を入力する",
    "        w ... サブタイトル文字列を入力する",
    "      X,x ... ヘッダ内タイムスタンプをいじらない",
    "････････････････････････････････････････････････････････････",
    " ・ 以下は [3rd] を指定する必要があります",
    "････････････････････････････････････････････････････････････",
    "        N ... 作品番号を[3rd]にする",
    "       C,c ... [3rd].p2 からヘッダ情報の一部ををコピー",
    "        1 ... タイトルを[3rd]にする",
    "        2 ... サブタイトルを[3rd]にする",
    "        3 ... 作者名を[3rd]にする",
    "････････････････････････････････････････････････････････････",
    " ・ [3rd]が必要な指定は、後指定が有効になります。また、[3rd]",
    "   が必要ないオプションはこの後から実行されます。",
    "------------------------------------------------------------",
    " このプログラムはフリーソフトウェアです。誰であっても、",
    " その配布を妨げることはできません。",
    "------------------------------------------------------------",
    "◇ Pic2 is a Graphic-Format. Our thanks go to its designer.",
    "------------------------------------------------------------",
    "",
};

// The reset comes before the line feed, so a colour opened in the text does not run on into the
// next line.
void print_line(const char* text) {
    write_text(text);
    write_text("\033[m\n");
}

// The name is in the host's own encoding, not CP932 like the literals here, so it goes out through
// host_console_raw once its controls are escaped.
void print_name_line(const std::string& name) {
    std::string shown;
    append_shown_text(name, host_console_character, shown);
    host_console_raw(shown.data(), shown.size());
    write_text("\033[m\n");
}

void print_bare(const char* text) { write_text(text); }

void print_banner() {
    // The version and date are part of the literal and have to be changed here by hand.
    print_line("\033[33m[Tavisel 98] Version 1.1  2026-12-20  Free software, for everyone who keeps Pic2 files");
}

void show_usage() {
    int count = 0;
    for (const char* const* line = usage_lines; **line != '\0'; ++line) {
        print_line(*line);
        // True at the 14th line. The 35 lines pause after 14 and 28, and the last 7 end without a
        // prompt.
        if (++count > page_length - 1) {
            // The cursor ends on the prompt's own line, so the next page starts by writing over
            // it.
            print_bare("\033[32m ---- more ----\033[m\n\033[1A");
            host_wait_key();
            count = 0;
        }
    }
    // Showing the usage ends the run, with status 1.
    end_run(1);
}

void end_run(int status) { host_exit(status); }
