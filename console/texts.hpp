// Every text the tool prints, in the order a run prints them, each in its
// Shift-JIS (code page 932) and its UTF-8 form: the build stores the
// literals of texts.cpp as both.
#pragma once

#include "console/tool_text.hpp"

// The first line of every run.
extern const tool_text text_banner;

// The usage screen: its lines, closed by an empty one, and the pager's prompt.
extern const tool_text usage_lines[];
extern const tool_text text_pager_prompt;

// The file line: the label, then the name, then a blank line.
extern const tool_text text_file_label;
extern const tool_text text_after_file_line;
// When another run or program holds the file, before the run waits for it.
extern const tool_text text_lock_wait;

// The special edit's line: the label, then what is edited.
extern const tool_text text_special_label;
extern const tool_text text_special_work_number;
extern const tool_text text_special_copy;
extern const tool_text text_special_title;
extern const tool_text text_special_subtitle;
extern const tool_text text_special_author;

// The header time stamp taken from the file's date and time.
extern const tool_text text_dos_stamp_notice;

// The plain edits' notices, in the order they run.
extern const tool_text text_aspect_13_9;
extern const tool_text text_aspect_4_3;
extern const tool_text text_aspect_1_1;
extern const tool_text text_blank_author;
extern const tool_text text_blank_title;
extern const tool_text text_blank_subtitle;
extern const tool_text text_work_number_one;
extern const tool_text text_author_from_env;
extern const tool_text text_type_title;
extern const tool_text text_type_subtitle;
// Before a typed word, and after it.
extern const tool_text text_typed_word_prompt;
extern const tool_text text_after_typed_word;

// Where the texts that come from outside are named in a failure.
extern const tool_text text_what_third;
extern const tool_text text_what_typed_title;
extern const tool_text text_what_typed_subtitle;

// Written bare before the block goes back to the file.
extern const tool_text text_edits_done;

// Failures, in the order of the steps that can meet them.
extern const tool_text text_not_pic2;
extern const tool_text text_fail_lock;
extern const tool_text text_fail_close;
extern const tool_text text_fail_convert_before;  // then what could not be converted
extern const tool_text text_fail_convert_after;
extern const tool_text text_fail_read_before;  // then what could not be read
extern const tool_text text_fail_read_after;
extern const tool_text text_fail_dos_open;
extern const tool_text text_fail_get_stamp;
extern const tool_text text_fail_update_open;
extern const tool_text text_fail_changed;
extern const tool_text text_fail_writing;
extern const tool_text text_fail_time_set;

// The end of a run that got through.
extern const tool_text text_time_set;
extern const tool_text text_fine;
