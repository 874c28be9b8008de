/*
 * Gives each test a scratch directory, runs a built program in it as a child process, and builds
 * the bytes to compare with the results. A run passes through start, which forks with redirected
 * streams, limits and environment, and then finish, which feeds the input, collects both outputs
 * and reaps the child. The process id, the descriptors and the text read so far travel between
 * them in a started_run, so wait_for_output can come in between without losing output. The free
 * functions at the end build Pic2 headers, altered copies of files and expected console texts,
 * with Japanese text converted to CP932.
 */
#include "tests/support.hpp"

#include "tvsl_version.hpp"

#include <fcntl.h>
#include <grp.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tvsl_test {

namespace {

// The four-fold size plus 16 bytes gives the output room to grow, so a single iconv call does the
// whole conversion. A character with no form in the target encoding throws instead of being
// replaced.
bytes convert(const std::string& in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char* dst = out.data();
    std::size_t room = out.size();
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<std::size_t>(-1)) {
        iconv_close(cd);
        throw std::runtime_error("iconv: cannot convert " + in);
    }
    iconv_close(cd);
    // iconv has lowered room by the bytes it wrote, so what is left of it is the unused tail to
    // cut off.
    out.resize(out.size() - room);
    return out;
}

// Each change first removes the variable and then adds it again if it has an equals sign, so a
// later change to the same name wins. "USER" alone drops the variable, while "USER=" leaves it set
// but empty.
std::vector<std::string> environment(const std::vector<std::string>& changes) {
    std::vector<std::string> env = {"LC_ALL=C", "TZ=UTC", "PIC_USER=tester", "USER=tester"};
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The equals sign is part of the comparison and the match starts at the first character,
        // so changing USER leaves PIC_USER alone.
        std::erase_if(env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

// Stores the high byte first: 0x1234 becomes 0x12 at offset and 0x34 after it. The caller must
// make sure that both bytes exist, since the indexing isn't checked.
void put_u16(bytes& b, std::size_t offset, std::uint16_t v) {
    b[offset] = static_cast<char>(v >> 8);
    b[offset + 1] = static_cast<char>(v & 0xFF);
}

}  // namespace

bytes cp932(const std::string& utf8) { return convert(utf8, "CP932", "UTF-8"); }
bytes utf8_from_cp932(const bytes& sjis) { return convert(sjis, "UTF-8", "CP932"); }

void tool_dir::SetUp() {
    char pattern[] = "/tmp/tvsl-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0755);  // reachable by the unprivileged runs
}

void tool_dir::TearDown() { std::filesystem::remove_all(dir); }

// Creates missing parent directories, so a name such as "sub/A.P2" works directly. Earlier content
// is replaced.
void tool_dir::write(const std::string& name, const bytes& content) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
    f.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A file that can't be opened gives empty bytes, just like an empty file; use exists to tell them
// apart.
bytes tool_dir::read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool tool_dir::exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

// Returns -1 when stat fails. The fraction of a second is dropped; image keeps it.
std::int64_t tool_dir::mtime(const std::string& name) const {
    struct stat st {};
    if (stat(path(name).c_str(), &st) != 0) return -1;
    return st.st_mtim.tv_sec;
}

void tool_dir::set_mtime(const std::string& name, std::int64_t seconds, long nanoseconds) const {
    // The first entry is the access time and the second the modification time; both get the same
    // value.
    struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds}, {static_cast<time_t>(seconds), nanoseconds}};
    utimensat(AT_FDCWD, path(name).c_str(), times, 0);
}

// The date must be set last, because writing the content moves the modification time to now.
void tool_dir::put(const std::string& name, const bytes& content, std::int64_t seconds, long nanoseconds) const {
    write(name, content);
    set_mtime(name, seconds, nanoseconds);
}

// Lets a failed comparison show size and date in place of the raw file content.
std::ostream& operator<<(std::ostream& os, const file_image& f) {
    return os << f.content.size() << " bytes, dated " << f.seconds << "." << f.nanoseconds;
}

file_image tool_dir::image(const std::string& name) const {
    struct stat st {};
    if (stat(path(name).c_str(), &st) != 0) return {};
    return {read(name), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// Uses out.json and parsed.txt in the test directory and overwrites them, so a test must not keep
// its own files under those names. The script is inside single quotes for the shell and therefore
// can't contain one itself.
std::string tool_dir::parsed_json(const bytes& json) const {
    write("out.json", json);
    const std::string command =
        "python3 -c 'import json, sys\n"
        "for o in json.load(open(sys.argv[1], encoding=\"utf-8\")):\n"
        "    for k, v in o.items(): print(k + \"=\" + json.dumps(v, ensure_ascii=False))\n"
        "' " + path("out.json") + " > " + path("parsed.txt") + " 2>&1";
    const int status = std::system(command.c_str());
    // Standard error was sent to the same file, so after a failure the text behind the first line
    // includes python3's own message.
    return (status == 0 ? "" : "python3 refused the JSON:\n") + read("parsed.txt");
}

void tool_dir::make_socket(const std::string& name) const {
    const std::string where = path(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path and its terminating null must both fit in sun_path, so a length equal to the array
    // size is already too long.
    if (where.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + where);
    std::memcpy(address.sun_path, where.c_str(), where.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a socket at " + where);
    // Closing the descriptor doesn't remove the name bound in the file system, so the socket file
    // stays for the test.
    close(fd);
}

run_result tool_dir::run(std::vector<std::string> args) const {
    run_options options;
    options.args = std::move(args);
    return run(options);
}

run_result tool_dir::run(run_options options) const {
    started_run started = start(options);
    return finish(started, options.input);
}

// Replaces whatever program the options named; the overload taking args and env also ends up here.
run_result tool_dir::set(run_options options) const {
    options.program = TVSL_SET_BINARY;
    return run(std::move(options));
}

run_result tool_dir::set(std::vector<std::string> args, std::vector<std::string> env) const {
    return set(run_options{.args = std::move(args), .env = std::move(env)});
}

run_result tool_dir::info(run_options options) const {
    options.program = TVSL_INFO_BINARY;
    return run(std::move(options));
}

run_result tool_dir::info(std::vector<std::string> args, std::vector<std::string> env) const {
    return info(run_options{.args = std::move(args), .env = std::move(env)});
}

// Returns while the child is still running. The caller must pass the result to finish, which
// closes the three descriptors and reaps the process.
started_run tool_dir::start(const run_options& options) const {
    int out_pipe[2];
    int in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe");
    if (options.output_reader_gone) {
        // Closed before the run starts, so that its first write finds no
        // reader; the test reads the end of /dev/null in its place.
        close(out_pipe[0]);
        out_pipe[0] = open("/dev/null", O_RDONLY);
    }
    const std::vector<std::string> env = environment(options.env);
    const std::string built = options.program.empty() ? TVSL_BINARY : options.program;
    std::string binary = built;
    if (options.unprivileged && geteuid() == 0) {
        // The build tree may sit below a directory only root can enter.
        binary = dir + "/.tvsl";
        std::filesystem::copy_file(built, binary, std::filesystem::copy_options::overwrite_existing);
        chmod(binary.c_str(), 0755);
    }
    std::vector<std::string> argv_storage = {binary};
    argv_storage.insert(argv_storage.end(), options.args.begin(), options.args.end());

    // Standard error goes to a file, so that neither pipe can fill while
    // the other is read.
    char err_name[] = "/tmp/tvsl-stderr-XXXXXX";
    const int err_fd = mkstemp(err_name);
    if (err_fd < 0) throw std::runtime_error("mkstemp");
    // The file has no name from here on but lives until its last descriptor is closed, so nothing
    // has to delete it later.
    unlink(err_name);
    // In the child, a failed setup step that is checked ends with status 126 and a failed execve
    // with 127. It leaves through _exit, so that the copied stdio buffers and exit handlers of the
    // test process don't run twice.
    const pid_t pid = fork();
    if (pid == 0) {
        if (options.output_closed) {
            close(STDOUT_FILENO);
        } else if (!options.output_file.empty()) {
            // Opened before the chdir below, so a relative output_file is resolved against the
            // directory of the test process, not the scratch directory.
            const int out_fd = open(options.output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out_fd < 0 || dup2(out_fd, STDOUT_FILENO) < 0) _exit(126);
            close(out_fd);
        } else {
            dup2(out_pipe[1], STDOUT_FILENO);
        }
        dup2(err_fd, STDERR_FILENO);
        close(err_fd);
        if (options.input_closed) {
            close(STDIN_FILENO);
        } else if (options.input_fd >= 0) {
            dup2(options.input_fd, STDIN_FILENO);
        } else {
            dup2(in_pipe[0], STDIN_FILENO);
        }
        // The originals must go once they are duplicated. If the child kept the write end of its
        // own input pipe, its standard input would never reach an end.
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(in_pipe[0]);
        close(in_pipe[1]);
        if (options.error_closed) close(STDERR_FILENO);
        if (chdir((options.subdir.empty() ? dir : dir + "/" + options.subdir).c_str()) != 0) _exit(126);
        if (options.file_size_limit != RLIM_INFINITY) {
            // Ignoring the signal survives execve, so a write beyond the limit fails with EFBIG
            // and the program can handle it instead of being killed.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {options.file_size_limit, options.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // A run that cannot get the limit asked for must not pass without it.
        if (options.address_space_limit != RLIM_INFINITY) {
            struct rlimit limit = {options.address_space_limit, options.address_space_limit};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
        }
        if (options.stack_limit != RLIM_INFINITY) {
            struct rlimit limit = {options.stack_limit, options.stack_limit};
            if (setrlimit(RLIMIT_STACK, &limit) != 0) _exit(126);
        }
        if (options.unprivileged && geteuid() == 0) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(126);
        }
        std::vector<char*> argv;
        // The pointers refer to the strings in argv_storage, which must stay unchanged until
        // execve. The terminating null pointer marks the end of the list.
        for (std::string& a : argv_storage) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        std::vector<std::string> env_storage = env;
        for (std::string& e : env_storage) envp.push_back(e.data());
        envp.push_back(nullptr);
        // The program sees just the variables in envp and inherits none from the test process.
        // argv[0] is used as a path, without a search through PATH.
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent drops the child's ends. With its own copy of the write end open, reading the
    // output would never come to an end.
    close(out_pipe[1]);
    close(in_pipe[0]);
    return started_run{pid, in_pipe[1], out_pipe[0], err_fd, {}};
}

namespace {

// Appends what the run prints within `seconds`; false at the end of its
// output or when the time is up.
bool read_some(started_run& run, int milliseconds) {
    struct pollfd p = {run.out, POLLIN, 0};
    if (poll(&p, 1, milliseconds) <= 0) return false;
    char chunk[4096];
    const ssize_t n = ::read(run.out, chunk, sizeof chunk);
    // Zero means that all write ends are closed. A false result doesn't say whether this, an error
    // or the timeout was the cause, so finish looks at the clock afterwards.
    if (n <= 0) return false;
    run.printed.append(chunk, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

bool tool_dir::wait_for_output(started_run& run, const bytes& text, int seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Searches all the text collected so far, so a match split over two reads is found, and one
    // that is already there returns at once. The deadline covers the whole wait, not each read.
    while (run.printed.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !read_some(run, static_cast<int>(left.count()))) return false;
    }
    return true;
}

run_result tool_dir::finish(started_run& run, const std::string& input, int seconds) const {
    // The input is small: it fits the pipe's buffer before the tool reads it.
    if (!input.empty()) {
        ssize_t ignored = ::write(run.in, input.data(), input.size());
        (void)ignored;
    }
    // Closing the write end is what gives the program the end of its input, so it must follow the
    // write.
    close(run.in);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The output is drained before waitpid, because a program blocked on a full pipe would never
    // exit.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(run.pid, SIGKILL);  // a run that hangs ends as killed
            break;
        }
        if (!read_some(run, static_cast<int>(left.count()))) {
            // Before the deadline, a false result is taken as the end of the output; after it, the
            // run has used up its time and is killed.
            if (std::chrono::steady_clock::now() >= deadline) kill(run.pid, SIGKILL);
            break;
        }
    }
    close(run.out);
    run_result result;
    result.out = run.printed;
    int status = 0;
    waitpid(run.pid, &status, 0);
    // A run ended by SIGKILL, signal 9, gives 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // The child wrote through the same open file and moved the shared offset to the end, so
    // reading has to start over from the beginning.
    lseek(run.err, 0, SEEK_SET);
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(run.err, chunk, sizeof chunk)) > 0) result.err.append(chunk, static_cast<std::size_t>(n));
    close(run.err);
    return result;
}

run_options on_pic(const std::vector<std::string>& args, std::vector<std::string> env, std::string input) {
    run_options options;
    options.args = {"PIC"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = std::move(env);
    options.input = std::move(input);
    return options;
}

bytes make_header(const header_fields& f) {
    bytes b(120, '\0');
    // The filler runs from 0xC0 to 0xE7 and repeats every 40 bytes. Bytes 30 and 31, between
    // subtitle and title, keep 0xDE and 0xDF, so a change to an unused part shows up.
    for (std::size_t i = 0; i < 120; ++i) b[i] = static_cast<char>(0xC0 + i % 40);  // unused parts recognisable
    b.replace(0, 4, "P2DT");
    // Adding a full width of blanks before cutting gives exactly 18 bytes for a text of any
    // length. A replacement of another size would shift all the fields behind it.
    b.replace(4, 18, (f.author + std::string(18, ' ')).substr(0, 18));
    b.replace(22, 8, (f.subtitle + std::string(8, ' ')).substr(0, 8));
    b.replace(32, 30, (f.title + std::string(30, ' ')).substr(0, 30));
    put_u16(b, 100, f.work_number);
    put_u16(b, 102, static_cast<std::uint16_t>(f.stamp >> 16));
    put_u16(b, 104, static_cast<std::uint16_t>(f.stamp & 0xFFFF));
    put_u16(b, 112, f.aspect_x);
    put_u16(b, 114, f.aspect_y);
    return b;
}

bytes make_pic2(const header_fields& fields, std::size_t image_bytes) {
    bytes image(image_bytes, '\0');
    // Gives 5, 36, 67 and so on. As 31 is odd, the values repeat only after 256 bytes, so
    // displaced data is noticed.
    for (std::size_t i = 0; i < image_bytes; ++i) image[i] = static_cast<char>((i * 31 + 5) & 0xFF);
    return make_header(fields) + image;
}

std::uint32_t stamp_of(const bytes& file) {
    std::uint32_t v = 0;
    // Reads the big-endian stamp at bytes 102 to 105. Without the unsigned cast, a byte from 0x80
    // up could be sign-extended and spoil the higher bits. The file must have at least 106 bytes.
    for (std::size_t i = 102; i < 106; ++i) v = v << 8 | static_cast<unsigned char>(file[i]);
    return v;
}

bytes with_stamp(bytes file, std::uint32_t stamp) {
    put_u16(file, 102, static_cast<std::uint16_t>(stamp >> 16));
    put_u16(file, 104, static_cast<std::uint16_t>(stamp & 0xFFFF));
    return file;
}

bytes with_u16(bytes file, std::size_t offset, std::uint16_t value) {
    put_u16(file, offset, value);
    return file;
}

// The width counts bytes: "sub" at 5 gets two blanks, and "author" at 4 becomes "auth".
bytes padded(const bytes& text, std::size_t width) { return (text + std::string(width, ' ')).substr(0, width); }

// Overwrites only as many bytes as content has, so two bytes at offset 4 leave the rest of the
// author field as it was. Pass the content through padded to replace a whole field.
bytes with_field(bytes file, std::size_t offset, const bytes& content) {
    file.replace(offset, content.size(), content);
    return file;
}

std::int64_t jst(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    const sys_days days = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
    // Subtracting nine hours turns local time into UTC: 1970-01-01 09:00:00 gives 0.
    return days.time_since_epoch().count() * 86400LL + hour * 3600 + minute * 60 + second - 9 * 3600;
}

// The day is the one in UTC+9, so the stamp is moved to local time before the time of day is cut
// off. For 100000, local is 132400, the day starts at 86400, and the result is 97200.
std::uint32_t noon_of(std::uint32_t stamp) {
    const std::int64_t local = stamp + 9 * 3600LL;
    return static_cast<std::uint32_t>(local - local % 86400 + 12 * 3600 - 9 * 3600);
}

bytes banner() {
    return "\033[33m[Tavisel 98] Version " TVSL_VERSION "  " TVSL_RELEASE_DATE
           "  Free software, for everyone who keeps Pic2 files\033[m\n";
}

bytes line(const std::string& utf8) { return cp932(utf8) + "\033[m\n"; }

// Only the label is converted; name is inserted byte for byte, so the caller passes it in the
// encoding expected on the console.
bytes file_line(const std::string& name) { return cp932("\033[32m処理ファイル：") + name + "\033[m\n\n"; }

bytes usage_screen() {
    static const char* const lines[] = {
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
    };
    bytes screen;
    int n = 0;
    for (const char* text : lines) {
        screen += line(text);
        // The prompt follows the 14th and 28th entries of the table, so adding or removing an
        // entry moves it. Its last sequence puts the cursor back up one line, and the next text
        // overwrites the prompt.
        if (++n == 14 || n == 28) screen += "\033[32m ---- more ----\033[m\n\033[1A";
    }
    return screen;
}

bytes run_end() { return "\033[mOK : Time set.\033[m\nFine.\033[m\n"; }

bytes not_pic2() { return line("\n\033[31mＰｉｃ２のファイルではありません。\n"); }

// A file that can't be opened yields empty bytes and no error here.
bytes sample_file(const std::string& name) {
    std::ifstream f(std::string(TVSL_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace tvsl_test
