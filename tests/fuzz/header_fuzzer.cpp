// Drives whole runs of the tool over the in-memory host with fuzzed option
// letters, [3rd], environment, typed input, target and copy-source headers,
// file dates and kinds (a FIFO or device now and then), and host failures,
// and checks after every run that the file was changed only where the
// letters asked. A run that would wait for its own lock throws, and so ends
// the fuzzer.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/fake/fake_host.hpp"

namespace {

using bytes = std::string;

bool lead_byte(unsigned char b) { return (b >= 0x80 && b <= 0x9F) || b >= 0xE0; }

void dump(const char* label, const std::string& text) {
    std::fprintf(stderr, "%s:", label);
    for (const char c : text) std::fprintf(stderr, " %02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\n");
}

// The run being checked, shown when a check fails.
const std::vector<std::string>* current_args = nullptr;

[[noreturn]] void fail(const char* what) {
    const fake_host::world& w = fake_host::current();
    if (current_args != nullptr) {
        for (const std::string& arg : *current_args) dump("argument", arg);
    }
    dump("input", w.input);
    std::fprintf(stderr, "calls:");
    for (const std::string& call : w.calls) std::fprintf(stderr, " [%s]", call.c_str());
    std::fprintf(stderr, "\nheader fuzzer: %s\n", what);
    std::abort();
}

// A field filled from `text`: its bytes up to the terminator, blanks after,
// the last byte possibly a blank, and no lead byte alone at the end.
bool is_cut_of(const bytes& field, const std::string& text) {
    const std::size_t n = std::strlen(text.c_str());
    const std::size_t width = field.size();
    for (std::size_t i = 0; i + 1 < width; ++i) {
        if (field[i] != (i < n ? text[i] : ' ')) return false;
    }
    const char last = width - 1 < n ? text[width - 1] : ' ';
    if (field[width - 1] != last && field[width - 1] != ' ') return false;
    for (std::size_t i = 0; i < width; i += lead_byte(static_cast<unsigned char>(field[i])) ? 2 : 1) {
        if (lead_byte(static_cast<unsigned char>(field[i])) && i + 1 == width) return false;
    }
    return true;
}

// The words that W and w take: up to the first blank and at most `max`
// bytes, a double-byte character (a lead byte and a byte that can trail it)
// taken whole or left for the next word.
std::string next_word(const std::string& input, std::size_t& at, std::size_t max) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
    auto lead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
    auto trail = [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
    while (at < input.size() && space(input[at])) ++at;
    std::string word;
    while (at < input.size() && word.size() < max && !space(input[at])) {
        const std::size_t length = lead(byte(at)) && at + 1 < input.size() && trail(byte(at + 1)) ? 2 : 1;
        if (word.size() + length > max) break;
        word.append(input, at, length);
        at += length;
    }
    return word;
}

// The copy source's name: [3rd] without what follows its last dot, unless
// that dot is one of the dots it starts with (no slash in it here).
std::string with_p2_extension(const std::string& third) {
    const std::size_t dot = third.rfind('.');
    const std::size_t start = third.find_first_not_of('.');
    if (dot == std::string::npos || start == std::string::npos || dot < start) return third + ".P2";
    return third.substr(0, dot) + ".P2";
}

struct letters_asked {
    bool A = false, a = false, S = false, O = false, T = false, t = false, n = false, o = false, W = false, w = false;
    char special = 0;
};

letters_asked scan(const std::string& letters) {
    letters_asked l;
    for (const char c : letters) {
        switch (c) {
            case 'A': l.A = true; break;
            case 'a': l.a = true; break;
            case 'S': case 's': l.S = true; break;
            case 'O': l.O = true; break;
            case 'T': l.T = true; break;
            case 't': l.t = true; break;
            case 'n': l.n = true; break;
            case 'o': l.o = true; break;
            case 'W': l.W = true; break;
            case 'w': l.w = true; break;
            case 'N': case 'C': case 'c': case '1': case '2': case '3': l.special = c == 'c' ? 'C' : c; break;
            default: break;
        }
    }
    return l;
}

bool same_ignoring_ascii_case(const std::string& a, const std::string& b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

// The size of the file that the copy source's name leads to (itself, or
// the one file that matches it ignoring case); 0 when there is none.
std::size_t source_size(const fake_host::world& w, const std::string& name) {
    if (w.files.count(name) != 0) return w.files.at(name).bytes.size();
    const fake_host::file_entry* match = nullptr;
    int matches = 0;
    for (const auto& [other, entry] : w.files) {
        if (same_ignoring_ascii_case(other, name)) {
            ++matches;
            match = &entry;
        }
    }
    return matches == 1 ? match->bytes.size() : 0;
}

bytes header_of(const bytes& file) {
    bytes h = file.substr(0, 120);
    h.resize(120, '\0');
    return h;
}

void check_field(const bytes& after, const bytes& before, const bytes& source, bool copied, std::size_t offset,
                 std::size_t width, bool blanked, const std::vector<std::string>& texts) {
    const bytes field = after.substr(offset, width);
    if (field == before.substr(offset, width)) return;
    if (copied && field == source.substr(offset, width)) return;
    if (blanked && field == bytes(width, ' ')) return;
    for (const std::string& text : texts) {
        if (is_cut_of(field, text)) return;
    }
    std::fprintf(stderr, "field at %zu\n", offset);
    dump("field", field);
    dump("before", before.substr(offset, width));
    for (const std::string& text : texts) dump("allowed text", text);
    fail("a text field holds what no letter asked for");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    fake_host::world& w = fake_host::current();
    w = fake_host::world{};

    const int argc_choice = in.ConsumeIntegralInRange(0, 7);
    // Arguments end at their first zero byte, as argv's strings do.
    const std::string letters = in.ConsumeRandomLengthString(12).c_str();
    const std::string third = in.ConsumeRandomLengthString(48).c_str();
    if (in.ConsumeBool()) w.env["PIC_USER"] = in.ConsumeRandomLengthString(32);
    if (in.ConsumeBool()) w.env["USER"] = in.ConsumeRandomLengthString(32);
    w.input = in.ConsumeRandomLengthString(80);
    const bool target_magic = in.ConsumeBool();
    const bool source_magic = in.ConsumeBool();
    const bool source_present = in.ConsumeBool();
    w.fail_call = in.ConsumeBool() ? in.ConsumeIntegralInRange<long>(0, 31) : -1;
    std::int64_t target_mtime = in.ConsumeIntegralInRange<std::int64_t>(-5000000000LL, 5000000000LL);
    bytes target = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 140));
    bytes source = in.ConsumeBytesAsString(120);
    if (target_magic) target.replace(0, std::min<std::size_t>(4, target.size()), "P2DT");
    if (source_magic) source.replace(0, std::min<std::size_t>(4, source.size()), "P2DT");

    const bool target_regular = in.ConsumeIntegralInRange(0, 7) != 0;
    const bool source_regular = in.ConsumeIntegralInRange(0, 7) != 0;
    // Taken last, so that the seeds keep what they hold: now and then a
    // file date anywhere a host can report one, or at either end.
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 1: target_mtime = INT64_MAX - in.ConsumeIntegralInRange<std::int64_t>(0, 40000); break;
        case 2: target_mtime = INT64_MIN + in.ConsumeIntegralInRange<std::int64_t>(0, 40000); break;
        case 3: target_mtime = in.ConsumeIntegral<std::int64_t>(); break;
        default: break;
    }

    w.files["PIC.P2"] = {target, target_mtime, target_regular};
    const std::string source_name = with_p2_extension(third);
    if (source_present && source_name != "PIC.P2" && third.find('/') == std::string::npos)
        w.files[source_name] = {source, 0, source_regular};

    // Now and then another program holds the target or the source locked.
    if (in.ConsumeIntegralInRange(0, 7) == 0) w.held_elsewhere.insert(in.ConsumeBool() ? "PIC.P2" : source_name);

    std::vector<std::string> args;
    if (argc_choice >= 1) args.push_back("PIC");
    if (argc_choice >= 2) args.push_back(letters);
    if (argc_choice >= 3) args.push_back(third);
    current_args = &args;
    const int status = fake_host::run(args);

    // 2 is a run that got through but whose output did not arrive.
    const bool output_lost = !w.calls.empty() && w.calls.back() == "output_kept !";
    if (status != 0 && status != 1 && status != 255 && !(status == 2 && output_lost))
        fail("an exit status outside 0, 1 and 255, or 2 with the output kept");
    const std::string fine_line = "Fine.\033[m\n";
    const bool fine = w.out.ends_with(fine_line);
    if (fine != (status == 0 || status == 2)) {
        std::fprintf(stderr, "status %d\n", status);
        dump("output", w.out);
        fail("\"Fine.\" and status 0 (or 2) disagree");
    }
    const bytes after = w.files["PIC.P2"].bytes;
    bool written = false;
    for (const std::string& call : w.calls) written = written || call == "write PIC.P2";
    if (!written) {
        if (after != target) fail("a run that wrote nothing changed the file");
        return 0;
    }
    if (!target_regular) fail("written into a file that is not a regular file");
    if (argc_choice < 1) fail("written without a file name");
    // A file too short to hold the block is no Pic2 file: never written, never grown.
    if (target.size() < 120) fail("written into a file shorter than the block");
    if (after.size() != target.size()) {
        std::fprintf(stderr, "length before %zu, after %zu\n", target.size(), after.size());
        fail("the file's length changed");
    }
    if (after.substr(120) != target.substr(120)) fail("image data changed");

    const bytes before = header_of(target);
    const bytes src = header_of(w.files.count(source_name) ? w.files[source_name].bytes : "");
    if (after.compare(0, 4, "P2DT") != 0) fail("written over a file that is not Pic2");
    for (const auto& [from, to] : {std::pair{96, 100}, std::pair{106, 112}, std::pair{116, 120}}) {
        if (after.substr(from, to - from) != before.substr(from, to - from)) fail("bytes no edit owns changed");
    }
    const letters_asked l = argc_choice >= 2 ? scan(letters) : letters_asked{};
    const char special = argc_choice >= 3 ? l.special : 0;
    const bool copied = special == 'C';
    if (copied && source_size(w, source_name) < 120) fail("copied from a source too short to hold the block");
    if (!copied && after.substr(30, 2) != before.substr(30, 2)) fail("bytes 30 and 31 changed without the copy");
    if (!copied && after.substr(62, 34) != before.substr(62, 34)) fail("bytes 62 to 95 changed without the copy");

    std::size_t at = 0;
    const std::string typed_title = l.W ? next_word(w.input, at, 30) : "";
    const std::string typed_subtitle = l.w ? next_word(w.input, at, 8) : "";
    std::vector<std::string> author_texts;
    if (special == '3') author_texts.push_back(third);
    if (l.o) {
        for (const char* name : {"PIC_USER", "USER"}) {
            if (w.env.count(name)) author_texts.push_back(w.env[name]);
        }
    }
    std::vector<std::string> title_texts;
    if (special == '1') title_texts.push_back(third);
    if (l.W) title_texts.push_back(typed_title);
    std::vector<std::string> subtitle_texts;
    if (special == '2') subtitle_texts.push_back(third);
    if (l.w) subtitle_texts.push_back(typed_subtitle);
    check_field(after, before, src, copied, 4, 18, l.O, author_texts);
    check_field(after, before, src, copied, 32, 30, l.T, title_texts);
    check_field(after, before, src, copied, 22, 8, l.t, subtitle_texts);

    const bytes aspect = after.substr(112, 4);
    if (aspect != before.substr(112, 4) && aspect != bytes("\0\x0d\0\x09", 4) && aspect != bytes("\0\x04\0\x03", 4) &&
        aspect != bytes("\0\x01\0\x01", 4))
        fail("an aspect ratio no letter asked for");
    if (!l.A && !l.a && !l.S && aspect != before.substr(112, 4)) fail("the aspect changed without its letter");
    const bytes number = after.substr(100, 2);
    if (special != 'N' && !l.n && !copied && number != before.substr(100, 2)) fail("the work number changed unasked");
    if (l.n && number != bytes("\0\x01", 2)) fail("n did not set the work number to 1");
    return 0;
}
