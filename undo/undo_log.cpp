#include "undo/undo_log.hpp"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "batch/program_name.hpp"
#include "console/shown_text.hpp"
#include "records/decimal.hpp"
#include "records/json_read.hpp"
#include "records/json_write.hpp"
#include "timestamp/calendar.hpp"
#include "tvsl_version.hpp"

namespace {

// ---- Writing ----------------------------------------------------------------

void append_two(int n, std::string& out) {
    out.push_back(static_cast<char>('0' + n / 10));
    out.push_back(static_cast<char>('0' + n % 10));
}

// A name as JSON text, and its bytes in hex when they are no UTF-8, so that
// the exact name comes back.
void append_name(const char* key, std::string_view name, std::string& out) { append_json_name_member(key, name, out); }

void append_block(const char* key, const pic2_header& block, std::string& out) {
    out.append(", \"").append(key).append("\": \"");
    append_hex(std::string_view(reinterpret_cast<const char*>(block.data()), block.size()), out);
    out.push_back('"');
}

void append_date(const char* key, const file_time& t, std::string& out) {
    out.append(", \"").append(key).append("\": {\"seconds\": ");
    append_number(t.seconds, out);
    out.append(", \"nanoseconds\": ");
    append_number(t.nanoseconds, out);
    out.push_back('}');
}

// ---- Reading: a record as this program writes it -----------------------------
// Nearly every line of a log is a record just as append_log_record wrote it,
// and is read in one pass over its bytes, each checked as the JSON reader
// below would check it. Any other form (a name escaped or given in hex,
// blanks or keys changed by another tool) is left to that reader, which
// takes every form and has the last word.

struct record_scanner {
    std::string_view line;
    std::size_t at = 0;

    bool literal(std::string_view text) {
        if (line.size() - at < text.size() || line.compare(at, text.size(), text) != 0) return false;
        at += text.size();
        return true;
    }
};

// A name that a JSON string holds as its own bytes: no escape, no control
// character, UTF-8; and its closing quote.
bool scan_plain_name(record_scanner& s, std::string& name) {
    const std::size_t start = s.at;
    bool beyond_ascii = false;
    for (; s.at < s.line.size() && s.line[s.at] != '"'; ++s.at) {
        const auto byte = static_cast<unsigned char>(s.line[s.at]);
        if (byte == '\\' || byte < 0x20 || byte == 0x7F) return false;
        beyond_ascii |= byte >= 0x80;
    }
    if (s.at == s.line.size() || s.at == start) return false;
    const std::string_view text = s.line.substr(start, s.at - start);
    if (beyond_ascii && !is_utf8(text)) return false;
    name.assign(text);
    ++s.at;
    return true;
}

// An integer as JSON writes one (no leading zero), up to the next byte that
// can end no number.
template <typename number>
bool scan_integer(record_scanner& s, number& n) {
    const std::size_t start = s.at;
    if (s.at < s.line.size() && s.line[s.at] == '-') ++s.at;
    const std::size_t digits = s.at;
    while (s.at < s.line.size() && s.line[s.at] >= '0' && s.line[s.at] <= '9') ++s.at;
    if (s.at == digits || (s.line[digits] == '0' && s.at - digits > 1)) return false;
    return parse_decimal(s.line.substr(start, s.at - start), n);
}

constexpr std::array<signed char, 256> hex_values = [] {
    std::array<signed char, 256> values{};
    for (int c = 0; c < 256; ++c) {
        values[static_cast<std::size_t>(c)] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                                                       : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                       : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                                              : -1);
    }
    return values;
}();

bool scan_block(record_scanner& s, pic2_header& block) {
    if (s.line.size() - s.at < 2 * header_block_size) return false;
    const auto* hex = reinterpret_cast<const unsigned char*>(s.line.data() + s.at);
    for (std::size_t k = 0; k < header_block_size; ++k) {
        const int high = hex_values[hex[2 * k]];
        const int low = hex_values[hex[2 * k + 1]];
        if ((high | low) < 0) return false;
        block[k] = static_cast<unsigned char>(high << 4 | low);
    }
    s.at += 2 * header_block_size;
    return has_pic2_magic(block);
}

bool date_in_range(const file_time& t) {
    return t.seconds >= undo_log_earliest_seconds && t.seconds <= undo_log_latest_seconds && t.nanoseconds >= 0 &&
           t.nanoseconds <= 999999999;
}

bool scan_date(record_scanner& s, file_time& t) {
    return s.literal("{\"seconds\": ") && scan_integer(s, t.seconds) && s.literal(", \"nanoseconds\": ") &&
           scan_integer(s, t.nanoseconds) && s.literal("}") && date_in_range(t);
}

bool scan_own_record(std::string_view line, undo_record& r) {
    record_scanner s{line};
    return s.literal("{\"file\": \"") && scan_plain_name(s, r.name) && s.literal(", \"device\": ") &&
           scan_integer(s, r.identity.device) && s.literal(", \"inode\": ") && scan_integer(s, r.identity.inode) &&
           s.literal(", \"before\": \"") && scan_block(s, r.before) && s.literal("\", \"after\": \"") &&
           scan_block(s, r.after) && s.literal("\", \"date_before\": ") && scan_date(s, r.date_before) &&
           s.literal(", \"date_after\": ") && scan_date(s, r.date_after) && s.literal("}") && s.at == line.size();
}

// ---- Reading: the JSON of the log's own lines --------------------------------
// Objects, strings, integers, true, false and null: what the log holds. A
// line edited by another tool (keys reordered, blanks added or taken out)
// still reads; anything else is no line of the log.

struct json_value {
    enum class kind { string, integer, object, other } type = kind::other;
    std::string text;  // a string's UTF-8, or an integer's digits
    std::vector<std::pair<std::string, std::unique_ptr<json_value>>> members;

    const json_value* member(std::string_view key) const {
        for (const auto& [name, value] : members) {
            if (name == key) return value.get();
        }
        return nullptr;
    }
};

struct json_reader : json_cursor {
    int depth = 0;

    bool take(char c) {
        skip_json_blanks(*this);
        if (at_end() || peek() != c) return false;
        ++at;
        return true;
    }
};

bool read_string(json_reader& r, std::string& out) {
    skip_json_blanks(r);
    if (r.at_end() || r.peek() != '"') return false;
    out.clear();
    return read_json_string(r, out) == json_problem::none && is_utf8(out);
}

bool read_value(json_reader& r, json_value& v);

bool read_object(json_reader& r, json_value& v) {
    if (!r.take('{') || ++r.depth > 4) return false;
    v.type = json_value::kind::object;
    if (r.take('}')) return true;
    do {
        std::string key;
        if (!read_string(r, key) || !r.take(':')) return false;
        auto value = std::make_unique<json_value>();
        if (!read_value(r, *value) || v.member(key) != nullptr) return false;
        v.members.emplace_back(std::move(key), std::move(value));
    } while (r.take(','));
    --r.depth;
    return r.take('}');
}

bool read_value(json_reader& r, json_value& v) {
    skip_json_blanks(r);
    if (r.at_end()) return false;
    const char c = r.peek();
    if (c == '{') return read_object(r, v);
    if (c == '"') {
        v.type = json_value::kind::string;
        return read_string(r, v.text);
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
        const std::string_view number = take_json_number(r);
        v.type = json_value::kind::integer;
        v.text.assign(number);
        // No fraction and no exponent: the log holds whole numbers only.
        return !number.empty() && number.find_first_of(".eE") == std::string_view::npos;
    }
    v.type = json_value::kind::other;
    return take_json_word(r, "true") || take_json_word(r, "false") || take_json_word(r, "null");
}

bool read_line(std::string_view line, json_value& v) {
    json_reader r;
    r.bytes = line;
    if (!read_object(r, v)) return false;
    skip_json_blanks(r);
    return r.at_end();
}

template <typename number>
bool integer_of(const json_value* v, number& n) {
    return v != nullptr && v->type == json_value::kind::integer && parse_decimal(v->text, n);
}

const std::string* string_of(const json_value* v) {
    return v != nullptr && v->type == json_value::kind::string ? &v->text : nullptr;
}

// A name: its hex when given, which must then be the name the text shows.
bool name_of(const json_value& object, const char* key, std::string& name) {
    const std::string* text = string_of(object.member(key));
    if (text == nullptr) return false;
    const json_value* hex = object.member(std::string(key) + "_hex");
    if (hex == nullptr) {
        name = *text;
        return !name.empty();
    }
    const std::string* hex_text = string_of(hex);
    if (hex_text == nullptr || !bytes_from_hex(*hex_text, name) || name.empty()) return false;
    std::string shown;
    append_json_from_utf8(name, shown);
    std::string written;
    append_json_from_utf8(*text, written);
    return shown == written;
}

bool block_of(const json_value* v, pic2_header& block) {
    const std::string* hex = string_of(v);
    std::string bytes;
    if (hex == nullptr || hex->size() != 2 * header_block_size || !bytes_from_hex(*hex, bytes)) return false;
    std::memcpy(block.data(), bytes.data(), header_block_size);
    return has_pic2_magic(block);
}

bool date_of(const json_value* v, file_time& t) {
    if (v == nullptr || v->type != json_value::kind::object) return false;
    return integer_of(v->member("seconds"), t.seconds) && integer_of(v->member("nanoseconds"), t.nanoseconds) &&
           date_in_range(t);
}

}  // namespace

void append_log_head(const std::string& directory, const file_time& now, std::string& out) {
    out.append("{\"format\": \"").append(undo_log_format).append("\", \"version\": ");
    append_number(undo_log_version, out);
    out.append(", \"program\": \"").append(batch_program()).append(" " TVSL_VERSION "\", ");
    append_name("directory", directory, out);
    // The time of the run in UTC, as ISO 8601 writes it.
    const calendar_time c = calendar_from_local_seconds(now.seconds);
    out.append(", \"time\": \"");
    append_number(c.year, out);
    for (const auto& [between, n] :
         {std::pair{'-', c.month}, {'-', c.day}, {'T', c.hour}, {':', c.minute}, {':', c.second}}) {
        out.push_back(between);
        append_two(n, out);
    }
    out.append("Z\"}\n");
}

void append_log_record(const undo_record& record, std::string& out) {
    out.push_back('{');
    append_name("file", record.name, out);
    out.append(", \"device\": ");
    append_number(record.identity.device, out);
    out.append(", \"inode\": ");
    append_number(record.identity.inode, out);
    append_block("before", record.before, out);
    append_block("after", record.after, out);
    append_date("date_before", record.date_before, out);
    append_date("date_after", record.date_after, out);
    out.append("}\n");
}

bool parse_log_head(std::string_view line, std::string& directory) {
    json_value head;
    if (!read_line(line, head)) return false;
    const std::string* format = string_of(head.member("format"));
    int version = 0;
    return format != nullptr && *format == undo_log_format && integer_of(head.member("version"), version) &&
           version == undo_log_version && name_of(head, "directory", directory);
}

bool parse_log_record(std::string_view line, undo_record& record) {
    if (scan_own_record(line, record)) return true;
    json_value v;
    return read_line(line, v) && name_of(v, "file", record.name) &&
           integer_of(v.member("device"), record.identity.device) &&
           integer_of(v.member("inode"), record.identity.inode) && block_of(v.member("before"), record.before) &&
           block_of(v.member("after"), record.after) && date_of(v.member("date_before"), record.date_before) &&
           date_of(v.member("date_after"), record.date_after);
}
