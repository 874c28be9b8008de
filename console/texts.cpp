// The tool's texts, written in UTF-8. The build compiles them from a copy
// made by codepage/shift_jis_texts.cpp, in which every tool_text_of(...)
// holds its literals twice: as their code page 932 bytes and as their own
// UTF-8 bytes, both as octal escapes. This file is only read by that
// generator, so tool_text_of is defined nowhere.
#include "console/texts.hpp"

#include "tvsl_version.hpp"

// TVSL_VERSION and TVSL_RELEASE_DATE stand between adjacent literals, so both have to be macros
// that expand to string literals. The text opens yellow (33) and holds no reset.
constinit const tool_text text_banner = tool_text_of("\033[33m[Tavisel 98] Version " TVSL_VERSION "  " TVSL_RELEASE_DATE
                                                     "  Free software, for everyone who keeps Pic2 files");

// The last, empty entry is the end mark: the header declares the array without a bound, and
// every_text in texts_test.cpp walks it until shift_jis is empty. An empty entry further up would
// cut the walk short, so a blank row needs at least one space. The option letters listed here are
// the ones set_letter in driver/command_line.cpp accepts; change both together. The dotted rules
// use a half-width character that is one byte in code page 932 but three in UTF-8, so byte length
// is no measure of width.
constinit const tool_text usage_lines[] = {
    tool_text_of("\033[31mファイルが開けない、または、パラメータが足りません。\n"),
    tool_text_of("------------------------------------------------------------"),
    tool_text_of("使い方 : "),
    tool_text_of("         TVSL [File Name].p2 [Option] ([3rd])"),
    tool_text_of("------------------------------------------------------------"),
    tool_text_of("[Option]の位置に必要なオプションを続けて羅列します"),
    tool_text_of("        A ... アスペクト比を 13:9 にする"),
    tool_text_of("        a ... アスペクト比を  4:3 にする"),
    tool_text_of("      S,s ... アスペクト比を  1:1 にする"),
    tool_text_of("        O ... 作者の部分を空白文字列にする"),
    tool_text_of("        o ... 作者の部分を環境変数 PIC_USER or USERにする"),
    tool_text_of("        T ... タイトル部分を空白文字列にする"),
    tool_text_of("        t ... サブタイトル部分を空白文字列にする"),
    tool_text_of("      D,d ... DOS のタイムスタンプを吸い込む"),
    tool_text_of("        n ... 作品番号を１にする"),
    tool_text_of("        W ... タイトル文字列を入力する"),
    tool_text_of("        w ... サブタイトル文字列を入力する"),
    tool_text_of("      X,x ... ヘッダ内タイムスタンプをいじらない"),
    tool_text_of("････････････････････････････････････････････････････････････"),
    tool_text_of(" ・ 以下は [3rd] を指定する必要があります"),
    tool_text_of("････････････････････････････････････････････････････････････"),
    tool_text_of("        N ... 作品番号を[3rd]にする"),
    tool_text_of("       C,c ... [3rd].p2 からヘッダ情報の一部ををコピー"),
    tool_text_of("        1 ... タイトルを[3rd]にする"),
    tool_text_of("        2 ... サブタイトルを[3rd]にする"),
    tool_text_of("        3 ... 作者名を[3rd]にする"),
    tool_text_of("････････････････････････････････････････････････････････････"),
    tool_text_of(" ・ [3rd]が必要な指定は、後指定が有効になります。また、[3rd]"),
    tool_text_of("   が必要ないオプションはこの後から実行されます。"),
    tool_text_of("------------------------------------------------------------"),
    tool_text_of(" このプログラムはフリーソフトウェアです。誰であっても、"),
    tool_text_of(" その配布を妨げることはできません。"),
    tool_text_of("------------------------------------------------------------"),
    tool_text_of("◇ Pic2 is a Graphic-Format. Our thanks go to its designer."),
    tool_text_of("------------------------------------------------------------"),
    tool_text_of(""),
};
// After the prompt the colour is reset, the newline goes to the start of the next row and ESC[1A
// climbs back up. The cursor thus rests at the first column of the prompt's own row, where the
// next output overwrites it. Nothing here erases the row, so a shorter line would leave the
// prompt's tail visible.
constinit const tool_text text_pager_prompt = tool_text_of("\033[32m ---- more ----\033[m\n\033[1A");

// Opens green and does not close it; tvsl_main prints the target's name directly after it.
constinit const tool_text text_file_label = tool_text_of("\033[32m処理ファイル：");
constinit const tool_text text_after_file_line = tool_text_of("\n");
constinit const tool_text text_lock_wait =
    tool_text_of("Wait : Another program is using the file; waiting until it is done.");

// Opens cyan for the whole line. The five names below stand in the order of the special_edit
// values 1 to 5 and hold no escape, so they leave the label's colour as it is.
constinit const tool_text text_special_label = tool_text_of("\033[36m特殊処理：");
constinit const tool_text text_special_work_number = tool_text_of("作品番号");
constinit const tool_text text_special_copy = tool_text_of("ヘッダ情報");
constinit const tool_text text_special_title = tool_text_of("タイトル");
constinit const tool_text text_special_subtitle = tool_text_of("サブタイトル");
// texts_test.cpp expects exactly these three characters, and six bytes for them in Shift-JIS.
constinit const tool_text text_special_author = tool_text_of("作者名");

constinit const tool_text text_dos_stamp_notice = tool_text_of("\033[33m》ＤＯＳのタイムスタンプを吸い込みました。");

// The three aspect flags are set independently, so option letters such as "Aa" ask for two of
// these settings in one run.
constinit const tool_text text_aspect_13_9 = tool_text_of("\033[33m》アスペクト比を１３：９に設定しました。");
constinit const tool_text text_aspect_4_3 = tool_text_of("\033[33m》アスペクト比を４：３に設定しました。");
constinit const tool_text text_aspect_1_1 = tool_text_of("\033[33m》アスペクト比を１：１に設定しました。");
constinit const tool_text text_blank_author = tool_text_of("\033[33m》作者名を空白にしました。");
constinit const tool_text text_blank_title = tool_text_of("\033[33m》タイトルを空白にしました。");
constinit const tool_text text_blank_subtitle = tool_text_of("\033[33m》サブタイトルを空白にしました。");
constinit const tool_text text_work_number_one = tool_text_of("\033[33m》作品番号を１に設定しました。");
constinit const tool_text text_author_from_env =
    tool_text_of("\033[33m》作者名を環境変数 PIC_USER or USER に設定しました。");
// The limit counts half-width characters: 30 of them, or 15 full-width ones at two Shift-JIS bytes
// each. The number is only wording here and has to be kept in step with the code that stores the
// title.
constinit const tool_text text_type_title = tool_text_of("\033[33m》タイトルを入力して下さい。(最大半角３０文字)");
// Here 8 half-width characters, that is 4 full-width ones.
constinit const tool_text text_type_subtitle = tool_text_of("\033[33m》サブタイトルを入力して下さい。(最大半角８文字)");
// Left in cyan without a reset, so what the terminal echoes while the user types takes that
// colour.
constinit const tool_text text_typed_word_prompt = tool_text_of(">> \033[36m");
constinit const tool_text text_after_typed_word = tool_text_of("\n");

// These three fill the gap in the two-part failures below, as in "Fail : Cannot convert [3rd] to
// Shift-JIS." The blanks around the gap belong to the outer parts, so none is written here.
constinit const tool_text text_what_third = tool_text_of("[3rd]");
constinit const tool_text text_what_typed_title = tool_text_of("the typed title");
constinit const tool_text text_what_typed_subtitle = tool_text_of("the typed subtitle");

// Shows nothing itself: it is the reset that ends whatever colour the notices above left on.
// tvsl_main prints it on every run that gets as far as the plain edits, even when no option was
// given.
constinit const tool_text text_edits_done = tool_text_of("\033[m");

// The failures start with a newline because the cursor may still stand behind a text printed
// without one; only then do they turn red.
constinit const tool_text text_not_pic2 = tool_text_of("\n\033[31mＰｉｃ２のファイルではありません。\n");
constinit const tool_text text_fail_lock = tool_text_of("\n\033[31mFail : File lock.");
constinit const tool_text text_fail_close = tool_text_of("\n\033[31mFail : File close!!");
constinit const tool_text text_fail_convert_before = tool_text_of("\n\033[31mFail : Cannot convert ");
constinit const tool_text text_fail_convert_after = tool_text_of(" to Shift-JIS.");
constinit const tool_text text_fail_read_before = tool_text_of("\n\033[31mFail : Cannot read ");
constinit const tool_text text_fail_read_after = tool_text_of(".");
constinit const tool_text text_fail_dos_open = tool_text_of("\n\033[31mFail : File open.");
constinit const tool_text text_fail_get_stamp = tool_text_of("\n\033[31mFail : Get time-stamp.");
// Differs from text_fail_dos_open only in the capital O and the closing newline. tvsl_main gives
// this one when the target cannot be reopened for the header's write.
constinit const tool_text text_fail_update_open = tool_text_of("\n\033[31mFail : File Open.\n");
constinit const tool_text text_fail_changed = tool_text_of("\n\033[31mFail : The file has changed.");
constinit const tool_text text_fail_writing = tool_text_of("\n\033[31mFail : Writting.");
constinit const tool_text text_fail_time_set = tool_text_of("\n\033[31mFail : Time set.");

constinit const tool_text text_time_set = tool_text_of("OK : Time set.");
// Compared literally in texts_test.cpp, so a new wording has to be made there too.
constinit const tool_text text_fine = tool_text_of("Fine.");
