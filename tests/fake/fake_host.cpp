/*
 * Implements the host functions over one in-memory world, so that a program run needs no real
 * file, terminal or environment. Most of them first hand a text line to call(), which logs it and
 * decides from its place in the log whether this call fails; they then work on the world's files
 * through a table from descriptor number to file name. start_run clears that table, the log and
 * the pushed-back input, and must come before a run because the fault settings count calls from
 * zero. Files, environment and fault settings outlive a run, so one run can follow on what another
 * left.
 */
#include "tests/fake/fake_host.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "codepage/codepage.hpp"
#include "platform/host.hpp"
#include "platform/typed_words.hpp"

namespace fake_host {

namespace {

world the_world;

enum class held_lock { none, shared, exclusive };

// Holds the file's name rather than its bytes: two descriptors of one file share its contents but
// have their own offsets and locks.
struct open_file {
    std::string name;
    std::size_t offset = 0;
    bool update = false;
    held_lock lock = held_lock::none;
};
std::map<int, open_file> descriptors;
// Starts past the three standard streams and is not reset between runs, so a descriptor kept from
// an earlier run matches no new one.
int next_fd = 3;
std::string pushback;

// Logs the call; true when it is the one that must fail, which the log
// marks with " !".
bool call(const std::string& what) {
    const long at = static_cast<long>(the_world.calls.size());
    // Noted before the call does its work, so host_wait_lock sees a signal that comes during its
    // own wait. A signal already noted is kept.
    if (at == the_world.signal_call && the_world.noted_signal == 0) the_world.noted_signal = 2;  // SIGINT
    const bool fails = at == the_world.fail_call || at == the_world.fail_also;
    the_world.calls.push_back(fails ? what + " !" : what);
    return fails;
}

// What a failing write still gets in.
std::size_t failing_write_keeps(std::size_t size) {
    if (the_world.failing_write_keeps.empty()) return 0;
    // Capped at the size of the block: an entry of 60 keeps 60 of 128 bytes, but 20 of 20.
    const std::size_t keeps = std::min(size, the_world.failing_write_keeps.front());
    // Used up here, so with {60, 6} the first failing write keeps 60 bytes, the second 6 and a
    // third none.
    the_world.failing_write_keeps.erase(the_world.failing_write_keeps.begin());
    return keeps;
}

// Gives "?" instead of throwing, because log lines are built from it before the descriptor is
// looked up.
std::string name_of(int fd) {
    const auto it = descriptors.find(fd);
    return it == descriptors.end() ? "?" : it->second.name;
}

// Folds ASCII letters alone, 'a' (97) to 'A' (65); other bytes must be equal as they stand.
bool same_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Logs nothing itself. A missing name gives host_cannot_open, a FIFO or directory
// host_not_regular; a descriptor number is spent on success alone.
int open_as(const std::string& name, bool update) {
    if (the_world.files.count(name) == 0) return host_cannot_open;
    if (!the_world.files.at(name).regular) return host_not_regular;
    const int fd = next_fd++;
    descriptors[fd] = open_file{name, 0, update};
    return fd;
}

// The typed input as a byte source for the shared word reader: the world's
// input as it stands (Shift-JIS), with what a word gives back read again first.
int next_byte() {
    if (!pushback.empty()) {
        const int c = static_cast<unsigned char>(pushback.back());
        pushback.pop_back();
        return c;
    }
    if (the_world.input_used >= the_world.input.size()) return end_of_input;
    return static_cast<unsigned char>(the_world.input[the_world.input_used++]);
}

// A place's whole name: the directory's, a slash, the entry's.
std::string path_of(const file_place& place) {
    if (place.directory == host_working_directory) return place.name;
    return name_of(place.directory) + "/" + place.name;
}

// True when a record's name has a link on its way: a directory above it,
// or the name itself.
bool through_link(const file_place& place, const std::string& name) {
    if (!place.no_link_on_the_way) return false;
    // For "top/sub/B.P2" this looks up "top", then "top/sub", then the whole name. The test for
    // npos comes after the look-up, because the round with no slash left is the one that checks
    // the name itself.
    for (std::size_t slash = name.find('/'); ; slash = name.find('/', slash + 1)) {
        const auto it = the_world.files.find(name.substr(0, slash));
        if (it != the_world.files.end() && it->second.link) return true;
        if (slash == std::string::npos) return false;
    }
}

void keep_byte(char byte) { pushback.push_back(byte); }

// Pushed last byte first, so that "ab" is read again as 'a', then 'b'.
void give_back(const std::string& bytes) {
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) pushback.push_back(*it);
}

bool last_open_missing = false;
bool out_of_descriptors = false;

}  // namespace

world& current() { return the_world; }

bool logged_call(const std::string& what) { return call(what); }
std::string open_name(int fd) { return name_of(fd); }
int open_descriptor(const std::string& name, bool update) { return open_as(name, update); }
// The reference holds until this descriptor is closed, as map entries do not move; an unknown
// descriptor throws.
std::size_t& open_offset(int fd) { return descriptors.at(fd).offset; }

// Leaves the files, the environment, the fault settings, the noted signal and the locks held
// elsewhere alone; a test that needs them fresh assigns a new world.
void start_run() {
    the_world.out.clear();
    the_world.err.clear();
    // An empty log makes the next call number 0 again, which fail_call, fail_also and signal_call
    // rely on.
    the_world.calls.clear();
    the_world.lock_waits.clear();
    the_world.input_used = 0;
    descriptors.clear();
    pushback.clear();
    last_open_missing = false;
    out_of_descriptors = false;
}

}  // namespace fake_host

using fake_host::the_world;

void host_start() {}

// Unwinds to run_program, which turns the exception into the exit status; ending the process would
// end the test too.
void host_exit(int status) { throw fake_host::run_ended{status}; }

bool host_colour_wanted() {
    const auto it = the_world.env.find("NO_COLOR");
    // An empty NO_COLOR counts as unset.
    return it == the_world.env.end() || it->second.empty();
}

bool host_last_open_missing() { return fake_host::last_open_missing; }

bool host_out_of_descriptors() { return fake_host::out_of_descriptors; }

// Counts to the end because the match must be the sole one: with "pic.p2" and "PIC.P2" both
// present the answer is false. Each match overwrites found, so it means something only after true.
bool host_find_case_match(const std::string& name, std::string& found) {
    if (fake_host::call("find_case_match " + name)) return false;
    int matches = 0;
    for (const auto& [other, entry] : the_world.files) {
        if (fake_host::same_ignoring_case(other, name)) {
            ++matches;
            found = other;
        }
    }
    return matches == 1;
}

int host_open_read(const char* name) {
    // Reset before the logged call, so that an injected failure is not reported as a missing file.
    fake_host::last_open_missing = false;
    if (fake_host::call(std::string("open_read ") + name)) return host_cannot_open;
    fake_host::last_open_missing = the_world.files.count(name) == 0;
    return fake_host::open_as(name, false);
}

const char* host_failure_reason() { return the_world.reason.c_str(); }

look_open host_open_regular_read(const file_place& place, int& fd, std::int64_t& mtime_seconds) {
    const std::string name = fake_host::path_of(place);
    if (fake_host::call("open_regular " + name)) return look_open::failed;
    if (fake_host::through_link(place, name)) return look_open::through_link;
    fd = fake_host::open_as(name, false);
    if (fd == host_not_regular) {
        fd = -1;
        return look_open::not_regular;
    }
    if (fd < 0) return look_open::missing;
    mtime_seconds = the_world.files.at(name).mtime;
    return look_open::opened;
}

int host_open_update(const char* name) {
    if (fake_host::call(std::string("open_update ") + name)) return host_cannot_open;
    return fake_host::open_as(name, true);
}

bool host_file_size(int fd, std::uint64_t& size) {
    if (fake_host::call("file_size " + fake_host::name_of(fd))) return false;
    size = the_world.files.at(fake_host::descriptors.at(fd).name).bytes.size();
    return true;
}

bool host_read_standard_input(std::string& bytes) {
    if (fake_host::call("read_standard_input")) return false;
    bytes.append(the_world.input, the_world.input_used);
    the_world.input_used = the_world.input.size();
    return true;
}

long host_read(int fd, void* buffer, std::size_t size) {
    if (fake_host::call("read " + fake_host::name_of(fd))) return -1;
    fake_host::open_file& f = fake_host::descriptors.at(fd);
    const std::string& bytes = the_world.files.at(f.name).bytes;
    // The first test keeps the subtraction from wrapping when the offset is past the end. With 10
    // bytes, offset 8 and size 4, n is 2; at the end it is 0.
    const std::size_t n = f.offset >= bytes.size() ? 0 : std::min(size, bytes.size() - f.offset);
    std::memcpy(buffer, bytes.data() + f.offset, n);
    f.offset += n;
    return static_cast<long>(n);
}

long host_write(int fd, const void* buffer, std::size_t size) {
    if (fake_host::call("write " + fake_host::name_of(fd))) {
        // A failing write is a short one: with 60 kept of 128 asked, the code below stores 60
        // bytes and returns 60.
        size = fake_host::failing_write_keeps(size);
        if (size == 0) return 0;
    }
    fake_host::open_file& f = fake_host::descriptors.at(fd);
    if (!f.update) return 0;
    std::string& bytes = the_world.files.at(f.name).bytes;
    // Grows first, because memcpy needs the room. A gap is filled with zeros: 10 bytes, offset 12
    // and size 4 give 16 bytes, with bytes 10 and 11 zero.
    if (bytes.size() < f.offset + size) bytes.resize(f.offset + size, '\0');
    std::memcpy(bytes.data() + f.offset, buffer, size);
    f.offset += size;
    return static_cast<long>(size);
}

bool host_close(int fd) {
    // Logged while the descriptor is still in the table, or the name would be "?". A failed close
    // erases it too, and its lock with it.
    const bool fails = fake_host::call("close " + fake_host::name_of(fd));
    fake_host::descriptors.erase(fd);
    return !fails;
}

// Neither uses nor moves the descriptor's offset, so a look at the header does not disturb a later
// host_write.
long host_read_at_start(int fd, void* buffer, std::size_t size) {
    if (fake_host::call("read_at_start " + fake_host::name_of(fd))) return -1;
    const std::string& bytes = the_world.files.at(fake_host::descriptors.at(fd).name).bytes;
    const std::size_t n = std::min(size, bytes.size());
    std::memcpy(buffer, bytes.data(), n);
    return static_cast<long>(n);
}

// A failure is a host that cannot tell: the files count as different.
bool host_same_file(int fd_a, int fd_b) {
    if (fake_host::call("same_file " + fake_host::name_of(fd_a) + " " + fake_host::name_of(fd_b))) return false;
    const auto a = fake_host::descriptors.find(fd_a);
    const auto b = fake_host::descriptors.find(fd_b);
    return a != fake_host::descriptors.end() && b != fake_host::descriptors.end() && a->second.name == b->second.name;
}

namespace fake_host {
namespace {

// Whether another descriptor of this run holds a lock that `kind` conflicts with.
bool own_lock_conflicts(int fd, bool exclusive) {
    const open_file& f = descriptors.at(fd);
    for (const auto& [other_fd, other] : descriptors) {
        // The asking descriptor is skipped, so it may ask again for a lock it holds or change its
        // kind.
        if (other_fd == fd || other.name != f.name || other.lock == held_lock::none) continue;
        // Two shared locks go together; any other pair conflicts.
        if (exclusive || other.lock == held_lock::exclusive) return true;
    }
    return false;
}

const char* kind_name(lock_kind kind) { return kind == lock_kind::exclusive ? "exclusive " : "shared "; }

}  // namespace
}  // namespace fake_host

lock_result host_try_lock(int fd, lock_kind kind) {
    const bool exclusive = kind == lock_kind::exclusive;
    if (fake_host::call(std::string("try_lock_") + fake_host::kind_name(kind) + fake_host::name_of(fd)))
        return lock_result::failed;
    fake_host::open_file& f = fake_host::descriptors.at(fd);
    // A lock held by another program blocks a shared request too, as the world does not record its
    // kind.
    if (the_world.held_elsewhere.count(f.name) != 0 || the_world.held_past_wait.count(f.name) != 0 ||
        fake_host::own_lock_conflicts(fd, exclusive))
        return lock_result::busy;
    f.lock = exclusive ? fake_host::held_lock::exclusive : fake_host::held_lock::shared;
    return lock_result::taken;
}

lock_result host_wait_lock(int fd, lock_kind kind, long seconds) {
    const bool exclusive = kind == lock_kind::exclusive;
    the_world.lock_waits.push_back(seconds);
    if (fake_host::call(std::string("wait_lock_") + fake_host::kind_name(kind) + fake_host::name_of(fd)))
        return lock_result::failed;
    // A signal during the wait cuts it short, the lock still held.
    if (the_world.noted_signal != 0) return lock_result::busy;
    fake_host::open_file& f = fake_host::descriptors.at(fd);
    // An endless wait for a lock that the same run holds through another descriptor could not end;
    // run_program lets this exception pass on to the test.
    if (fake_host::own_lock_conflicts(fd, exclusive) && seconds == host_wait_forever)
        throw std::logic_error("a lock on " + f.name + " that waits for the run's own lock");
    const bool outlasts = the_world.held_past_wait.count(f.name) != 0;
    // Own locks aside, a wait with a bound of 10 ends busy for a file in held_past_wait and taken
    // for one in held_elsewhere alone. Without a bound both are taken.
    if (seconds != host_wait_forever && (outlasts || fake_host::own_lock_conflicts(fd, exclusive)))
        return lock_result::busy;
    // The other program lets go for good: a later try finds the file free.
    the_world.held_elsewhere.erase(f.name);
    the_world.held_past_wait.erase(f.name);
    f.lock = exclusive ? fake_host::held_lock::exclusive : fake_host::held_lock::shared;
    return lock_result::taken;
}

bool host_get_mtime(int fd, std::int64_t& seconds) {
    if (fake_host::call("get_mtime " + fake_host::name_of(fd))) return false;
    seconds = the_world.files.at(fake_host::descriptors.at(fd).name).mtime;
    return true;
}

bool host_set_mtime(int fd, std::int64_t seconds) {
    if (fake_host::call("set_mtime " + fake_host::name_of(fd))) return false;
    fake_host::file_entry& file = the_world.files.at(fake_host::descriptors.at(fd).name);
    file.mtime = seconds;
    // This call sets whole seconds; old nanoseconds left beside the new seconds would make a mixed
    // date.
    file.mtime_ns = 0;
    return true;
}

look_open host_open_regular_update(const file_place& place, int& fd) {
    const std::string name = fake_host::path_of(place);
    if (fake_host::call("open_regular_update " + name)) return look_open::failed;
    // Counts files and directories alike, before the new descriptor is added: with a limit of 3,
    // the open fails once 3 are held.
    fake_host::out_of_descriptors =
        the_world.descriptor_limit != 0 && fake_host::descriptors.size() >= the_world.descriptor_limit;
    if (fake_host::out_of_descriptors) return look_open::failed;
    if (fake_host::through_link(place, name)) return look_open::through_link;
    fd = fake_host::open_as(name, true);
    if (fd >= 0) return look_open::opened;
    const bool not_regular = fd == host_not_regular;
    fd = -1;
    return not_regular ? look_open::not_regular : look_open::missing;
}

// A failure is a host that cannot tell: the name counts as leading elsewhere.
bool host_date_if_name_leads_to(const file_place& place, int fd, file_time& modified) {
    const std::string name = fake_host::path_of(place);
    if (fake_host::call("name_leads_to " + name) || fake_host::through_link(place, name)) return false;
    const auto it = the_world.files.find(name);
    if (it == the_world.files.end()) return false;
    // Filled in before the comparison, so modified can change although the answer is false.
    modified = file_time{it->second.mtime, it->second.mtime_ns};
    // The names are compared as text, so the descriptor must have been opened under this same full
    // name.
    return fake_host::name_of(fd) == name;
}

long host_write_at_start(int fd, const void* buffer, std::size_t size) {
    if (fake_host::call("write_at_start " + fake_host::name_of(fd))) {
        // Draws on the same list as host_write, so a write cut short and a put-back cut short
        // after it take successive entries.
        size = fake_host::failing_write_keeps(size);
        if (size == 0) return 0;
    }
    if (!fake_host::descriptors.at(fd).update) return 0;
    std::string& bytes = the_world.files.at(fake_host::name_of(fd)).bytes;
    // Grows a short file but never cuts a long one: bytes past size stay.
    if (bytes.size() < size) bytes.resize(size, '\0');
    std::memcpy(bytes.data(), buffer, size);
    return static_cast<long>(size);
}

bool host_set_file_time(int fd, const file_time& modified) {
    if (fake_host::call("set_file_time " + fake_host::name_of(fd))) return false;
    fake_host::file_entry& file = the_world.files.at(fake_host::name_of(fd));
    file.mtime = modified.seconds;
    file.mtime_ns = modified.nanoseconds;
    return true;
}

bool host_get_file_time(int fd, file_time& modified) {
    if (fake_host::call("get_file_time " + fake_host::name_of(fd))) return false;
    const fake_host::file_entry& file = the_world.files.at(fake_host::name_of(fd));
    modified = file_time{file.mtime, file.mtime_ns};
    return true;
}

namespace fake_host {
namespace {

// The logged prefix keeps the two ways of opening apart in the log. A missing name and a plain
// file give the same answer.
directory_open open_directory(const std::string& name, const std::string& logged, int& directory) {
    if (call(logged + name)) return directory_open::failed;
    const auto it = the_world.files.find(name);
    if (it == the_world.files.end() || !it->second.directory) return directory_open::not_directory;
    // Directories draw on the files' numbers and table, so name_of and path_of work on them too.
    directory = next_fd++;
    descriptors[directory] = open_file{name};
    return directory_open::opened;
}

}  // namespace
}  // namespace fake_host

directory_open host_open_directory(const char* name, int& directory) {
    return fake_host::open_directory(name, "open_directory ", directory);
}

directory_open host_open_directory_at(int directory, const char* entry, int& below) {
    return fake_host::open_directory(fake_host::name_of(directory) + "/" + entry, "open_directory_at ", below);
}

// A failed close of a directory only walked loses nothing.
void host_close_directory(int directory) {
    fake_host::call("close_directory " + fake_host::name_of(directory));
    fake_host::descriptors.erase(directory);
}

// The entries go out last name first, so that a walk that forgot to sort
// them shows it.
directory_list host_list_directory(int directory, const std::function<void(const char* entry, entry_kind kind)>& take) {
    const std::string name = fake_host::name_of(directory);
    if (fake_host::call("list " + name)) return directory_list::failed;
    // With the slash, "top" does not take in an entry such as "topic/x".
    const std::string prefix = name + "/";
    for (auto entry = the_world.files.rbegin(); entry != the_world.files.rend(); ++entry) {
        const std::string& path = entry->first;
        // Direct entries alone pass: "top/A.P2" does, while "top/sub/B.P2" has a slash after the
        // prefix and is left to the listing of "top/sub".
        if (!path.starts_with(prefix) || path.find('/', prefix.size()) != std::string::npos) continue;
        // The link is asked first, so a linked directory goes out as other and not as a directory
        // to walk into.
        const entry_kind kind = entry->second.link        ? entry_kind::other
                                : entry->second.directory ? entry_kind::directory
                                : entry->second.regular ? entry_kind::regular
                                                        : entry_kind::other;
        // The pointer reaches into the map's key, so take must not remove this entry from the
        // files.
        take(path.c_str() + prefix.size(), kind);
    }
    return directory_list::listed;
}

// Console text is not logged, so the number of pieces it is written in does not shift the places
// of later calls.
void host_console_text(const char* text, std::size_t size) { the_world.out.append(text, size); }

// This console takes Shift-JIS (see host_console_character below).
void host_console_own_text(const char* shift_jis, std::size_t shift_jis_size, const char*, std::size_t) {
    the_world.out.append(shift_jis, shift_jis_size);
}

void host_console_raw(const char* bytes, std::size_t size) { the_world.out.append(bytes, size); }

void host_console_utf8(const char* bytes, std::size_t size) { the_world.out.append(bytes, size); }

// The console of this host takes the tool's Shift-JIS as it stands.
std::size_t host_console_character(const unsigned char* bytes, std::size_t size, char32_t& code_point) {
    return cp932_decode(bytes, size, code_point);
}

void host_console_flush() {}

// A failed look is what isatty's failure says: not a terminal.
bool host_output_is_terminal() { return !fake_host::call("output_is_terminal") && the_world.output_terminal; }

// A failure stands for output that did not arrive.
bool host_console_output_kept(std::string& why) {
    if (!fake_host::call("output_kept")) return true;
    why = "lost";
    return false;
}

void host_error_line(const char* text, std::size_t size) {
    the_world.err.append(text, size);
    the_world.err.push_back('\n');
}

// Catching cannot fail on a real host either (sigaction refuses only bad
// arguments): a failure here leaves the run as it would be.
void host_note_ending_signals() { fake_host::call("catch_signals"); }

int host_ending_signal() { return the_world.noted_signal; }

// The shell's convention: SIGINT, 2, gives 130.
int host_status_for_signal(int signal) { return 128 + signal; }

// No terminal here: a pause takes nothing from the input.
void host_wait_key() { fake_host::call("wait_key"); }

word_result host_read_word(std::size_t max_bytes, std::string& word) {
    // Cleared before the logged call, so a failed read leaves an empty word.
    word.clear();
    if (fake_host::call("read_word")) return word_result::failed;
    // The three functions share the input position and the pushback stack, so bytes handed back
    // after one word are there for the next.
    const byte_input typed{fake_host::next_byte, fake_host::keep_byte, fake_host::give_back};
    return read_word_of_bytes(typed, read_shift_jis_character, max_bytes, word);
}

// The environment cannot fail to answer; a failed look-up is a variable
// that is not there.
const char* host_getenv(const char* name) {
    if (fake_host::call(std::string("getenv ") + name)) return nullptr;
    const auto it = the_world.env.find(name);
    return it == the_world.env.end() ? nullptr : it->second.c_str();
}

bool host_locale_names_no_encoding() { return the_world.c_locale; }

bool host_current_folder(std::string& path) {
    path.clear();
    if (fake_host::call("current_folder")) return false;
    path = the_world.current_folder;
    return true;
}

// A failed conversion stands for text without a Shift-JIS form.
bool host_text_to_cp932(const std::string& host_text, std::string& cp932) {
    if (fake_host::call("convert")) return false;
    // The text is taken to be Shift-JIS already and copied as it is; after a failure cp932 keeps
    // its old value.
    cp932 = host_text;
    return true;
}
