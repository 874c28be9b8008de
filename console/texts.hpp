// Every text the tool prints, in the order a run prints them. They are
// Shift-JIS (code page 932): the build stores the literals of texts.cpp
// as their Shift-JIS bytes.
#pragma once

// The first line of every run.
extern const char text_banner[];

// The usage screen: its lines, closed by an empty one, and the pager's prompt.
extern const char* const usage_lines[];
extern const char text_pager_prompt[];

// The file line: the label, then the name, then a blank line.
extern const char text_file_label[];
extern const char text_after_file_line[];
// When another run or program holds the file, before the run waits for it.
extern const char text_lock_wait[];

// The special edit's line: the label, then what is edited.
extern const char text_special_label[];
extern const char text_special_work_number[];
extern const char text_special_copy[];
extern const char text_special_title[];
extern const char text_special_subtitle[];
extern const char text_special_author[];

// The header time stamp taken from the file's date and time.
extern const char text_dos_stamp_notice[];

// The plain edits' notices, in the order they run.
extern const char text_aspect_13_9[];
extern const char text_aspect_4_3[];
extern const char text_aspect_1_1[];
extern const char text_blank_author[];
extern const char text_blank_title[];
extern const char text_blank_subtitle[];
extern const char text_work_number_one[];
extern const char text_author_from_env[];
extern const char text_type_title[];
extern const char text_type_subtitle[];
// Before a typed word, and after it.
extern const char text_typed_word_prompt[];
extern const char text_after_typed_word[];

// Where the texts that come from outside are named in a failure.
extern const char text_what_third[];
extern const char text_what_typed_title[];
extern const char text_what_typed_subtitle[];

// Written bare before the block goes back to the file.
extern const char text_edits_done[];

// Failures, in the order of the steps that can meet them.
extern const char text_not_pic2[];
extern const char text_fail_lock[];
extern const char text_fail_close[];
extern const char text_fail_convert_before[];  // then what could not be converted
extern const char text_fail_convert_after[];
extern const char text_fail_read_before[];  // then what could not be read
extern const char text_fail_read_after[];
extern const char text_fail_dos_open[];
extern const char text_fail_get_stamp[];
extern const char text_fail_update_open[];
extern const char text_fail_changed[];
extern const char text_fail_writing[];
extern const char text_fail_time_set[];

// The end of a run that got through.
extern const char text_time_set[];
extern const char text_fine[];
