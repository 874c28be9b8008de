// The tool's texts, written in UTF-8. The build compiles them from a copy
// whose literals hold Shift-JIS bytes (codepage/shift_jis_texts.cpp): every
// Japanese literal below is stored as its code page 932 bytes.
#include "console/texts.hpp"

#include "tvsl_version.hpp"

const char text_banner[] = "\033[33m[Tavisel 98] Version " TVSL_VERSION "  " TVSL_RELEASE_DATE
                           "  Free software, for everyone who keeps Pic2 files";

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
const char text_pager_prompt[] = "\033[32m ---- more ----\033[m\n\033[1A";

const char text_file_label[] = "\033[32m処理ファイル：";
const char text_after_file_line[] = "\n";
const char text_lock_wait[] = "Wait : Another program is using the file; waiting until it is done.";

const char text_special_label[] = "\033[36m特殊処理：";
const char text_special_work_number[] = "作品番号";
const char text_special_copy[] = "ヘッダ情報";
const char text_special_title[] = "タイトル";
const char text_special_subtitle[] = "サブタイトル";
const char text_special_author[] = "作者名";

const char text_dos_stamp_notice[] = "\033[33m》ＤＯＳのタイムスタンプを吸い込みました。";

const char text_aspect_13_9[] = "\033[33m》アスペクト比を１３：９に設定しました。";
const char text_aspect_4_3[] = "\033[33m》アスペクト比を４：３に設定しました。";
const char text_aspect_1_1[] = "\033[33m》アスペクト比を１：１に設定しました。";
const char text_blank_author[] = "\033[33m》作者名を空白にしました。";
const char text_blank_title[] = "\033[33m》タイトルを空白にしました。";
const char text_blank_subtitle[] = "\033[33m》サブタイトルを空白にしました。";
const char text_work_number_one[] = "\033[33m》作品番号を１に設定しました。";
const char text_author_from_env[] = "\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。";
const char text_type_title[] = "\033[33m》タイトルを入力して下さい。(最大半角３０文字)";
const char text_type_subtitle[] = "\033[33m》サブタイトルを入力して下さい。(最大半角８文字)";
const char text_typed_word_prompt[] = ">> \033[36m";
const char text_after_typed_word[] = "\n";

const char text_what_third[] = "[3rd]";
const char text_what_typed_title[] = "the typed title";
const char text_what_typed_subtitle[] = "the typed subtitle";

const char text_edits_done[] = "\033[m";

const char text_not_pic2[] = "\n\033[31mＰｉｃ２のファイルではありません。\n";
const char text_fail_lock[] = "\n\033[31mFail : File lock.";
const char text_fail_close[] = "\n\033[31mFail : File close!!";
const char text_fail_convert_before[] = "\n\033[31mFail : Cannot convert ";
const char text_fail_convert_after[] = " to Shift-JIS.";
const char text_fail_read_before[] = "\n\033[31mFail : Cannot read ";
const char text_fail_read_after[] = ".";
const char text_fail_dos_open[] = "\n\033[31mFail : File open.";
const char text_fail_get_stamp[] = "\n\033[31mFail : Get time-stamp.";
const char text_fail_update_open[] = "\n\033[31mFail : File Open.\n";
const char text_fail_changed[] = "\n\033[31mFail : The file has changed.";
const char text_fail_writing[] = "\n\033[31mFail : Writting.";
const char text_fail_time_set[] = "\n\033[31mFail : Time set.";

const char text_time_set[] = "OK : Time set.";
const char text_fine[] = "Fine.";
