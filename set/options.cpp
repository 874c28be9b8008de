#include "set/options.hpp"

#include <array>
#include <cstring>
#include <string_view>

#include "batch/command_line.hpp"
#include "console/shown_text.hpp"
#include "platform/host.hpp"
#include "records/decimal.hpp"
#include "set/path_values.hpp"

const char set_program_name[] = "tvsl-set";

namespace {

// A usage error's line: the program's name, then what is wrong.
std::string usage_problem(std::string_view what) {
    std::string line(set_program_name);
    line.append(": ");
    line.append(what);
    return line;
}

// A value in the line that says why it is refused: the user's bytes, but no
// control byte that could steer the terminal.
std::string shown(std::string_view text) {
    std::string out;
    append_shown_text(text, host_console_character, out);
    return out;
}

// Digits alone, five at most, up to 65535.
bool parse_number(std::string_view text, std::uint16_t& number) {
    return text.size() <= 5 && parse_decimal(text, number);
}

// The match is on the text, not the ratio, so 8:6 is not taken as 4:3. The outputs are written
// only on a match.
bool parse_aspect(std::string_view text, std::uint16_t& x, std::uint16_t& y) {
    struct ratio {
        const char* text;
        std::uint16_t x, y;
    };
    static const ratio ratios[] = {{"13:9", 13, 9}, {"4:3", 4, 3}, {"1:1", 1, 1}};
    for (const ratio& r : ratios) {
        if (text == r.text) {
            x = r.x;
            y = r.y;
            return true;
        }
    }
    return false;
}

// Whole seconds, as many as a wait can be given on every host.
bool parse_wait(std::string_view text, long& seconds) {
    if (text == "forever") {
        seconds = host_wait_forever;
        return true;
    }
    constexpr std::uint32_t longest = 2147483647;
    std::uint32_t value = 0;
    if (!parse_decimal(text, value) || value > longest) return false;
    seconds = static_cast<long>(value);
    return true;
}

bool check_template(const char* option, const std::string& text, set_options& o) {
    std::string why;
    if (check_path_template(text, o.encoding, why)) return true;
    o.problem = usage_problem(option) + " ";
    append_shown_given_text(text, o.encoding, o.problem);
    o.problem += ": " + why;
    return false;
}

// The texts that may take parts of each file's path. Their braces are
// read in characters of the texts' encoding, which --text-encoding may
// give after them: so once the whole command line is read, before any
// file is opened.
bool check_templates(set_options& o) {
    return (o.author != author_source::text || check_template("--author", o.author_text, o)) &&
           (!o.set_title || check_template("--title", o.title, o)) &&
           (!o.set_subtitle || check_template("--subtitle", o.subtitle, o));
}

bool take_text_encoding(std::string_view value, set_options& o) {
    if (value == "utf-8") {
        o.encoding = text_encoding::utf8;
        return true;
    }
    if (value == "shift-jis") {
        o.encoding = text_encoding::shift_jis;
        return true;
    }
    o.problem = usage_problem("--text-encoding takes utf-8 or shift-jis, not ") + shown(value);
    return false;
}

bool take_copy_fields(std::string_view value, set_options& o) {
    std::string bad;
    o.copy_fields_given = true;
    if (parse_copy_fields(value, o.copy_fields, bad)) return true;
    o.problem =
        usage_problem("--copy-fields takes a comma list of author, subtitle, title, saver, number and stamp, not ") +
        (bad.empty() ? std::string("an empty name") : shown(bad));
    return false;
}

bool take_aspect(std::string_view value, set_options& o) {
    o.set_aspect = parse_aspect(value, o.aspect_x, o.aspect_y);
    if (!o.set_aspect) o.problem = usage_problem("--aspect takes 13:9, 4:3 or 1:1, not ") + shown(value);
    return o.set_aspect;
}

bool take_author(std::string_view value, set_options& o) {
    o.author = author_source::text;
    o.author_text.assign(value);
    return true;
}

bool take_author_from_env(std::string_view, set_options& o) {
    o.author = author_source::environment;
    return true;
}

bool take_title(std::string_view value, set_options& o) {
    o.set_title = true;
    o.title.assign(value);
    return true;
}

bool take_subtitle(std::string_view value, set_options& o) {
    o.set_subtitle = true;
    o.subtitle.assign(value);
    return true;
}

bool take_number(std::string_view value, set_options& o) {
    o.set_number = parse_number(value, o.number);
    if (!o.set_number) o.problem = usage_problem("--number takes a whole number from 0 to 65535, not ") + shown(value);
    return o.set_number;
}

bool take_copy_from(std::string_view value, set_options& o) {
    o.copy = true;
    o.copy_from.assign(value);
    return true;
}

bool take_stamp(std::string_view value, set_options& o) {
    if (value == "keep") {
        o.stamp = stamp_choice::keep;
        return true;
    }
    if (value == "noon") {
        o.stamp = stamp_choice::noon;
        return true;
    }
    if (value == "file-date") {
        o.stamp = stamp_choice::file_date;
        return true;
    }
    o.stamp = stamp_choice::fixed;
    const date_parse parsed = parse_stamp_date(std::string(value), o.fixed_stamp);
    if (parsed == date_parse::malformed) {
        o.problem =
            usage_problem("--stamp takes keep, noon, file-date or a date YYYY-MM-DD[THH:MM[:SS]], not ") + shown(value);
    } else if (parsed == date_parse::out_of_range) {
        o.problem = usage_problem("--stamp ") + shown(value) +
                    " is outside what the time stamp and a DOS date hold "
                    "(1980-01-01T00:00:00 to 2106-02-07T15:28:15, UTC+9)";
    }
    return parsed == date_parse::ok;
}

bool take_file_date(std::string_view value, set_options& o) {
    o.file_date_given = true;
    if (value == "stamp") {
        o.file_date = file_date_choice::from_stamp;
        return true;
    }
    if (value == "keep") {
        o.file_date = file_date_choice::keep;
        return true;
    }
    o.problem = usage_problem("--file-date takes stamp or keep, not ") + shown(value);
    return false;
}

bool take_from(std::string_view value, set_options& o) {
    o.from_table = true;
    o.table.assign(value);
    if (value.empty()) o.problem = usage_problem("--from needs a file name, or - for standard input");
    return !value.empty();
}

bool take_undo_log(std::string_view value, set_options& o) {
    o.write_undo_log = true;
    o.undo_log.assign(value);
    if (value.empty()) o.problem = usage_problem("--undo-log needs a file name");
    return !value.empty();
}

bool take_undo(std::string_view value, set_options& o) {
    if (o.action == set_action::edit) o.action = set_action::undo;
    o.undo_from.assign(value);
    if (value.empty()) o.problem = usage_problem("--undo needs a file name");
    return !value.empty();
}

bool take_sync(std::string_view, set_options& o) {
    o.sync = true;
    return true;
}

bool take_wait(std::string_view value, set_options& o) {
    if (parse_wait(value, o.wait_seconds)) return true;
    o.problem =
        usage_problem("--wait takes a whole number of seconds from 0 to 2147483647 or forever, not ") + shown(value);
    return false;
}

bool take_dry_run(std::string_view, set_options& o) {
    o.dry_run = true;
    return true;
}

// --help and --version win over --undo as over an edit.
template <int id>
bool take_common(std::string_view, set_options& o) {
    return take_common_option(id, o, o.action == set_action::undo ? set_action::undo : set_action::edit);
}

// One option of tvsl-set: how it is written, the name of its value, how
// that value (or the option alone) goes into the options, and its lines
// of --help. The parsing, the walk over the file names and --help are all
// driven by the table below, in the order of --help.
struct set_option {
    const char* name;        // "--title"; for a line of --help alone, what stands in the names' column
    const char* short_name;  // "-r", or null
    const char* value_name;  // "TEXT"; null for an option that takes no value
    // False with `problem` set when the value is refused; null for a line
    // of --help that is no option.
    bool (*take)(std::string_view value, set_options& o);
    const char* help;  // its lines, '\n' between them
};

constexpr set_option set_option_table[] = {
    {"--aspect", nullptr, "13:9|4:3|1:1", take_aspect, "the aspect ratio"},
    {"--author", nullptr, "TEXT", take_author, "the author (18 bytes of Shift-JIS)"},
    {"--author-from-env", nullptr, nullptr, take_author_from_env, "the author from PIC_USER, or USER when it is unset"},
    {"--title", nullptr, "TEXT", take_title, "the title (30 bytes)"},
    {"--subtitle", nullptr, "TEXT", take_subtitle, "the subtitle (8 bytes)"},
    {"--number", nullptr, "N", take_number, "the work number, 0 to 65535"},
    {"--copy-from", nullptr, "FILE", take_copy_from,
     "author, subtitle, title, saver and the line ends,\n"
     "work number and time stamp from the Pic2 file\n"
     "FILE; the fields given explicitly win over the copy"},
    {"--copy-fields", nullptr, "LIST", take_copy_fields,
     "only these of the copy: a comma list of author,\n"
     "subtitle, title, saver (with the line ends),\n"
     "number, stamp"},
    {"--text-encoding", nullptr, "utf-8|shift-jis", take_text_encoding,
     "how the texts given are encoded, in any locale\n"
     "(shift-jis: their bytes are stored as they are)"},
    {"--stamp", nullptr, "RULE", take_stamp,
     "the header's time stamp: keep (the default), noon\n"
     "(the same date at 12:00:00), file-date (the file's\n"
     "date and time), or a date YYYY-MM-DD[THH:MM[:SS]]\n"
     "in UTC+9 from 1980-01-01 to 2106-02-07T15:28:15\n"
     "(a date alone is taken at 12:00:00)"},
    {"--file-date", nullptr, "stamp|keep", take_file_date,
     "the file's date afterwards: the header's stamp\n"
     "(the default) or the date it had"},
    {"--from", nullptr, "TABLE", take_from,
     "the files and their fields from a table as tvsl-info\n"
     "--json or --csv writes it, or a workbook (.xlsx);\n"
     "- for standard input; the options given apply\n"
     "where a record is silent"},
    {"--undo-log", nullptr, "FILE", take_undo_log,
     "record every file before it is written, in the new\n"
     "file FILE, for --undo"},
    {"--undo", nullptr, "FILE", take_undo,
     "take back the run that wrote the log FILE, last\n"
     "file first (with --dry-run, --json, --sync, --wait)"},
    {"--sync", nullptr, nullptr, take_sync,
     "every header and date on the disk before the next\n"
     "file"},
    {"--wait", nullptr, "SECONDS|forever", take_wait,
     "how long to wait for a file that another program\n"
     "holds locked, 10 by default, 0 not at all; a file\n"
     "still locked then fails as busy"},
    {"--dry-run", nullptr, nullptr, take_dry_run, "say what would change and write nothing"},
    {"--json", nullptr, nullptr, take_common<common_option::json>, "one JSON array in UTF-8, a record per file"},
    {"--recursive", "-r", nullptr, take_common<common_option::recursive>,
     "walk directories, taking the files named *.P2 in\n"
     "any case"},
    {"--help", nullptr, nullptr, take_common<common_option::help>, "show this text"},
    {"--version", nullptr, nullptr, take_common<common_option::version>, "show the version"},
    {"--", nullptr, nullptr, nullptr,
     "the names after it are files, even when they\n"
     "start with -"},
};

constexpr std::size_t option_count = std::size(set_option_table);

// The help line of "--", which the walk knows itself. (Told by its name:
// a sanitizing build takes no comparison of a function's address as a
// constant.)
constexpr bool is_help_only(const set_option& option) { return std::string_view(option.name) == "--"; }

// The names the command line's walk looks up, short names first, each
// with the index of its option in set_option_table as its id.
constexpr std::size_t name_count() {
    std::size_t count = 0;
    for (const set_option& option : set_option_table) {
        if (!is_help_only(option)) count += option.short_name != nullptr ? 2 : 1;
    }
    return count;
}

constexpr std::array<option_entry, name_count()> option_names() {
    std::array<option_entry, name_count()> names{};
    std::size_t next = 0;
    for (std::size_t i = 0; i < option_count; ++i) {
        const set_option& option = set_option_table[i];
        if (is_help_only(option)) continue;
        const bool takes_value = option.value_name != nullptr;
        if (option.short_name != nullptr) names[next++] = {option.short_name, static_cast<int>(i), takes_value};
        names[next++] = {option.name, static_cast<int>(i), takes_value};
    }
    return names;
}

constexpr std::array<option_entry, name_count()> option_table = option_names();

// The column where the help lines begin, after the option's names.
constexpr std::size_t help_column = 26;

// --help's text is made from the table when the program is compiled, so a
// run that does not show it pays nothing for it: one pass counts its bytes,
// the other writes them.
struct text_writer {
    char* out = nullptr;  // null while counting
    std::size_t size = 0;
    constexpr void put(char c) {
        if (out != nullptr) out[size] = c;
        ++size;
    }
    constexpr void put(std::string_view text) {
        for (const char c : text) put(c);
    }
    constexpr void spaces(std::size_t count) {
        for (; count > 0; --count) put(' ');
    }
};

constexpr void write_option_help(const set_option& option, text_writer& text) {
    const std::size_t start = text.size;
    text.put("  ");
    if (option.short_name != nullptr) {
        text.put(option.short_name);
        text.put(", ");
    }
    text.put(option.name);
    if (option.value_name != nullptr) {
        text.put(' ');
        text.put(option.value_name);
    }
    const std::size_t names = text.size - start;
    // Names too long for their column put the help on the lines below.
    if (names + 2 <= help_column) {
        text.spaces(help_column - names);
    } else {
        text.put('\n');
        text.spaces(help_column);
    }
    for (const char* at = option.help; *at != '\0'; ++at) {
        text.put(*at);
        if (*at == '\n') text.spaces(help_column);
    }
    text.put('\n');
}

constexpr void write_usage(text_writer& text) {
    text.put(
        "Usage: tvsl-set [OPTION]... FILE...\n"
        "  or:  tvsl-set [OPTION]... --from TABLE\n"
        "Edits the headers of Pic2 files in place, all files in one run: the fields\n"
        "given, the time stamp, then the file's date. Reads and writes the first\n"
        "120 bytes of each file and nothing else.\n"
        "\n");
    for (const set_option& option : set_option_table) write_option_help(option, text);
    text.put(
        "\n"
        "Options may come before or after the names. Names are used as given. In a\n"
        "text, {name}, {stem} and {dir} stand for the file's name, that name without\n"
        "its last extension, and the name of the folder holding it; {{ and }} are\n"
        "braces. Texts in the locale's encoding are stored as Shift-JIS, cut at the\n"
        "end of a whole character (with a warning); in the C locale a text past\n"
        "ASCII needs --text-encoding.\n"
        "Exit status: 0 when every file was edited (or would be), 2 when any file\n"
        "failed or was left alone by --undo, 1 for a usage error, which touches no\n"
        "file.\n");
}

constexpr std::size_t usage_size() {
    text_writer counter;
    write_usage(counter);
    return counter.size;
}

// The text and its closing null.
constexpr std::array<char, usage_size() + 1> written_usage() {
    std::array<char, usage_size() + 1> text{};
    text_writer writer{text.data()};
    write_usage(writer);
    return text;
}

constexpr std::array<char, usage_size() + 1> usage_text = written_usage();

// True when the run would change something in a file: a field, the stamp,
// or the file's date asked for on its own.
bool asks_for_a_change(const set_options& o) {
    return o.set_aspect || o.author != author_source::unchanged || o.set_title || o.set_subtitle || o.set_number ||
           o.copy || o.stamp != stamp_choice::keep ||
           (o.file_date_given && o.file_date == file_date_choice::from_stamp);
}

// Both parameters are copies, so a caller may pass o together with o.problem. The options read so
// far stay in the result.
set_options usage_error(set_options o, std::string problem) {
    o.action = set_action::usage_error;
    o.problem = std::move(problem);
    return o;
}

// One option at `argv[k]`, with its value; false after a usage error.
bool take_option(int argc, char** argv, int& k, set_options& o) {
    const std::string_view arg = argv[k];
    const option_entry* entry = find_option(option_table, arg);
    // A common option tvsl-set does not list is none of its options.
    if (entry == nullptr || static_cast<std::size_t>(entry->id) >= option_count) {
        o = usage_error(o, usage_problem("unknown option ") + shown(arg) + " (tvsl-set --help lists them)");
        return false;
    }
    const set_option& option = set_option_table[entry->id];
    const std::size_t equals = arg.find('=');
    std::string_view value;
    if (!entry->takes_value) {
        if (equals != std::string_view::npos) {
            o = usage_error(o, usage_problem(entry->name) + " takes no value");
            return false;
        }
    } else if (equals != std::string_view::npos) {
        value = arg.substr(equals + 1);
    } else if (k + 1 < argc) {
        value = argv[++k];
    } else {
        o = usage_error(o, usage_problem(entry->name) + " needs a value");
        return false;
    }
    if (!option.take(value, o)) {
        o = usage_error(o, o.problem);
        return false;
    }
    return true;
}

}  // namespace

const char* set_usage() { return usage_text.data(); }

const char* next_set_file_name(int argc, char** argv, set_name_walk& walk) {
    return next_name(argc, argv, walk, option_table);
}

set_options parse_set_options(int argc, char** argv) {
    set_options o;
    const bool any_file = walk_options(argc, argv, [&](int& k) { return take_option(argc, argv, k, o); });
    if ((o.action == set_action::edit || o.action == set_action::undo) && !check_templates(o)) {
        return usage_error(o, o.problem);
    }
    if (o.action == set_action::undo) {
        // The files and what they get back come from the log alone.
        if (asks_for_a_change(o) || o.file_date_given || o.recursive || o.write_undo_log || o.from_table || any_file) {
            return usage_error(o, usage_problem("--undo takes its files and their edits from the log: no file name "
                                                "and no other option but --dry-run, --json, --sync and --wait"));
        }
        return o;
    }
    if (o.action != set_action::edit) return o;
    if (o.copy_fields_given && !o.copy) {
        return usage_error(o, usage_problem("--copy-fields says what --copy-from takes; give --copy-from too"));
    }
    if (o.from_table) {
        if (any_file || o.recursive) {
            return usage_error(
                o, usage_problem("--from takes its files from the table: no file name and no -r beside it"));
        }
        return o;
    }
    if (!any_file) return usage_error(o, usage_problem("no file named (usage: tvsl-set [OPTION]... FILE...)"));
    if (!asks_for_a_change(o)) {
        return usage_error(o, usage_problem("nothing to change (give a field, --stamp, or --file-date stamp)"));
    }
    return o;
}
