// tvsl-set's undo log end to end: a logged batch taken back to every byte
// of every header and every date to the nanosecond; files changed, replaced
// or deleted since the run left alone; runs killed at random moments taken
// back whole; logs that exist, cannot be written, or are none; the dry run
// of an undo. The log's lines are read by python3's json module.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "tests/support.hpp"
#include "tvsl_version.hpp"

namespace tvsl_test {
namespace {

bytes with_title(bytes f, const bytes& title) { return with_field(f, 32, padded(title, 30)); }

class undo_test : public tool_dir {
protected:
    run_options set_options(std::vector<std::string> args) const {
        run_options options;
        options.program = TVSL_SET_BINARY;
        options.args = std::move(args);
        return options;
    }
    std::map<std::string, file_image> images(const std::vector<std::string>& names) const {
        std::map<std::string, file_image> all;
        for (const std::string& name : names) all[name] = image(name);
        return all;
    }

    // Each line of the log as python3's json module reads it: its keys and
    // values, "key=value" blank-separated, one line a line of the log.
    std::string parsed_log(const std::string& log) const {
        const std::string command =
            "python3 -c 'import json, sys\n"
            "for line in open(sys.argv[1], encoding=\"utf-8\"):\n"
            "    o = json.loads(line)\n"
            "    print(\" \".join(k + \"=\" + json.dumps(v, ensure_ascii=False) for k, v in o.items()))\n"
            "' " + path(log) + " > " + path("parsed.txt") + " 2>&1";
        const int status = std::system(command.c_str());
        return (status == 0 ? "" : "python3 refused the log:\n") + read("parsed.txt");
    }
};

std::vector<std::string> log_lines(const bytes& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string hex_of(const bytes& b) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : b) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

TEST_F(undo_test, a_logged_batch_taken_back_is_every_header_and_date_as_before) {
    header_fields two;
    two.author = "second";
    two.stamp = 1000000001;
    put("ONE.P2", make_pic2({}, 64), 1000000000, 123456789);
    put("two.p2", make_pic2(two, 0), -86400 * 400, 999999999);  // a header alone, dated before 1970
    put("big.P2", make_pic2({}, 100000), 1600000000, 1);
    put("bad\xff.P2", make_pic2({}, 10), 1100000000, 5);
    put("same.P2", with_title(make_pic2({}), "T"), 825829200 + 32400 + 1234);  // already as asked
    put("text.P2", std::string(200, 'x'), 1000000000);
    const std::vector<std::string> names = {"ONE.P2", "two.p2", "big.P2", "bad\xff.P2", "same.P2", "text.P2"};
    const std::map<std::string, file_image> before = images(names);
    std::vector<std::string> args = {"--undo-log", "undo.log", "--title", "T"};
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("missing.P2");
    const run_result r = set(args);
    EXPECT_EQ(r.err, "tvsl-set: text.P2: not a Pic2 file\ntvsl-set: missing.P2: no such file\n");
    EXPECT_EQ(r.out, "tvsl-set: 4 files edited, 1 unchanged, 2 failed\n");
    EXPECT_EQ(r.status, 2);
    for (const char* name : {"ONE.P2", "two.p2", "big.P2"}) {
        EXPECT_EQ(read(name).substr(120), before.at(name).content.substr(120)) << name;
        EXPECT_NE(image(name), before.at(name)) << name;
    }

    // A record for each file written, and only for them, in the order of
    // the run; the log is the owner's alone.
    struct stat st {};
    ASSERT_EQ(stat(path("undo.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::vector<std::string> lines = log_lines(read("undo.log"));
    ASSERT_EQ(lines.size(), 5u) << read("undo.log");
    const std::string parsed = parsed_log("undo.log");
    const std::vector<std::string> objects = log_lines(parsed);
    ASSERT_EQ(objects.size(), 5u) << parsed;
    EXPECT_TRUE(objects[0].starts_with("format=\"tvsl-set undo log\" version=1 program=\"tvsl-set " TVSL_VERSION "\" directory=\"" +
                                       dir + "\" time=\"20"))
        << objects[0];
    struct stat one {};
    stat(path("ONE.P2").c_str(), &one);
    EXPECT_EQ(objects[1], "file=\"ONE.P2\" device=" + std::to_string(one.st_dev) +
                              " inode=" + std::to_string(one.st_ino) + " before=\"" +
                              hex_of(before.at("ONE.P2").content.substr(0, 120)) + "\" after=\"" +
                              hex_of(read("ONE.P2").substr(0, 120)) +
                              "\" date_before={\"seconds\": 1000000000, \"nanoseconds\": 123456789}"
                              " date_after={\"seconds\": " +
                              std::to_string(image("ONE.P2").seconds) + ", \"nanoseconds\": 0}")
        << parsed;
    EXPECT_TRUE(objects[2].starts_with("file=\"two.p2\" ")) << objects[2];
    EXPECT_NE(objects[2].find("date_before={\"seconds\": -34560000, \"nanoseconds\": 999999999}"), std::string::npos);
    EXPECT_TRUE(objects[3].starts_with("file=\"big.P2\" ")) << objects[3];
    // A name that is no UTF-8 comes whole in hex.
    EXPECT_TRUE(objects[4].starts_with("file=\"bad\uFFFD.P2\" file_hex=\"626164ff2e5032\" ")) << objects[4];

    const run_result undone = set({"--undo", "undo.log"});
    EXPECT_EQ(undone.err, "");
    EXPECT_EQ(undone.out, "tvsl-set: 4 files undone\n");
    EXPECT_EQ(undone.status, 0);
    EXPECT_EQ(images(names), before);
    // Again: nothing is left to take back.
    const run_result again = set({"--undo", "undo.log", "--json"});
    EXPECT_EQ(again.out,
              "[\n{\"file\": \"bad\uFFFD.P2\", \"file_hex\": \"626164ff2e5032\", \"changed\": [], \"before\": {}, \"after\": {}, \"cut\": []},\n"
              "{\"file\": \"big.P2\", \"changed\": [], \"before\": {}, \"after\": {}, \"cut\": []},\n{\"file\": \"two.p2\", \"changed\": [], \"before\": {}, \"after\": {}, \"cut\": []},\n"
              "{\"file\": \"ONE.P2\", \"changed\": [], \"before\": {}, \"after\": {}, \"cut\": []}\n]\n")
        << again.out;
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(images(names), before);
}

// The names are the run's, from its working directory: an undo from
// elsewhere takes the same files.
TEST_F(undo_test, an_undo_from_another_directory_takes_the_files_of_the_run) {
    put("pics/A.P2", make_pic2({}), 1000000000, 42);
    const file_image before = image("pics/A.P2");
    run_options logged = set_options({"--undo-log", "../undo.log", "--number", "3", "-r", "."});
    logged.subdir = "pics";
    EXPECT_EQ(run(logged).status, 0);
    EXPECT_NE(image("pics/A.P2"), before);
    std::filesystem::create_directories(path("elsewhere/A.P2"));
    run_options undo = set_options({"--undo", "../undo.log"});
    undo.subdir = "elsewhere";
    const run_result r = run(undo);
    EXPECT_EQ(r.out, "tvsl-set: 1 file undone\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(image("pics/A.P2"), before);
}

TEST_F(undo_test, a_file_changed_replaced_or_deleted_since_the_run_is_left_alone) {
    const bytes file = make_pic2({});
    for (const char* name : {"changed.P2", "replaced.P2", "deleted.P2", "kept.P2", "dated.P2"}) {
        put(name, file, 1000000000, 7);
    }
    const run_result r = set({"--undo-log", "undo.log", "--title", "Run", "changed.P2", "replaced.P2", "deleted.P2",
                              "kept.P2", "dated.P2"});
    ASSERT_EQ(r.status, 0) << r.err;
    const bytes edited = read("kept.P2");
    // Another edit after the run; a new file saved under the name, with the
    // run's very header; a file gone; a file whose date alone changed.
    const bytes changed = with_title(edited, "Later");
    put("changed.P2", changed, 1200000000);
    put("new.P2", edited, 1200000000);
    std::filesystem::rename(path("new.P2"), path("replaced.P2"));
    std::filesystem::remove(path("deleted.P2"));
    put("dated.P2", edited, 1300000000, 3);

    const run_result undone = set({"--undo", "undo.log"});
    EXPECT_EQ(undone.err,
              "tvsl-set: deleted.P2: no such file\n"
              "tvsl-set: replaced.P2: replaced since the run: left alone\n"
              "tvsl-set: changed.P2: changed since the run: left alone\n");
    EXPECT_EQ(undone.out, "tvsl-set: 2 files undone, 3 failed\n");
    EXPECT_EQ(undone.status, 2);
    EXPECT_EQ(image("changed.P2"), (file_image{changed, 1200000000, 0}));
    EXPECT_EQ(image("replaced.P2"), (file_image{edited, 1200000000, 0}));
    EXPECT_FALSE(exists("deleted.P2"));
    EXPECT_EQ(image("kept.P2"), (file_image{file, 1000000000, 7}));
    // The header is still the run's: it and the date go back.
    EXPECT_EQ(image("dated.P2"), (file_image{file, 1000000000, 7}));
}

TEST_F(undo_test, a_dry_run_of_an_undo_says_what_would_go_back_and_writes_nothing) {
    const bytes file = make_pic2({});
    put("a.P2", file, 1000000000, 1);
    put("b.P2", file, 1000000000, 2);
    ASSERT_EQ(set({"--undo-log", "undo.log", "--aspect", "4:3", "--file-date", "keep", "a.P2", "b.P2"}).status, 0);
    put("b.P2", read("b.P2"), 1100000000);  // its header the run's, its date not
    std::filesystem::remove(path("a.P2"));
    const std::map<std::string, file_image> edited = images({"b.P2"});
    const bytes log = read("undo.log");
    const run_result dry = set({"--undo", "undo.log", "--dry-run"});
    EXPECT_EQ(dry.out,
              "b.P2: would change aspect, file_date\n"
              "b.P2: aspect 4:3 -> 0:0\n"
              "b.P2: file_date 2004-11-09 20:33:20 +09:00 -> 2001-09-09 10:46:40 +09:00\n"
              "tvsl-set: would undo 1 file, 1 failed\n");
    EXPECT_EQ(dry.err, "tvsl-set: a.P2: no such file\n");
    EXPECT_EQ(dry.status, 2);
    EXPECT_EQ(images({"b.P2"}), edited);
    EXPECT_EQ(read("undo.log"), log);
    const run_result json = set({"--undo", "undo.log", "--dry-run", "--json"});
    EXPECT_EQ(json.out,
              "[\n{\"file\": \"b.P2\", \"dry_run\": true, \"changed\": [\"aspect\", \"file_date\"], "
              "\"before\": {\"aspect_x\": 4, \"aspect_y\": 3, \"file_date\": \"2004-11-09T20:33:20+09:00\"}, "
              "\"after\": {\"aspect_x\": 0, \"aspect_y\": 0, \"file_date\": \"2001-09-09T10:46:40+09:00\"}, \"cut\": []},\n"
              "{\"file\": \"a.P2\", \"dry_run\": true, \"error\": \"no such file\"}\n]\n");
    EXPECT_EQ(images({"b.P2"}), edited);
}

// A run killed at any moment, even while it writes its log, or ended by
// SIGTERM, is taken back whole: every file the run may have written has its record on the disk,
// and a last line cut short is the record of a write that had not begun.
TEST_F(undo_test, a_run_killed_or_ended_at_random_moments_is_taken_back_whole) {
    const bytes file = make_pic2({});
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("many/F" + std::to_string(10000 + i) + ".P2");
        put(names.back(), file, 1000000000 + i, i * 1000 + 7);
    }
    const std::map<std::string, file_image> before = images(names);
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 5; ++round) {
        const std::string log = "undo" + std::to_string(round) + ".log";
        started_run r = start(set_options({"--undo-log", log, "--title", "Killed", "--stamp", "noon", "-r", "many"}));
        // Anywhere from before the log exists to the end of the run, which
        // on a disk takes a few tenths of a second.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300000));
        // Killed, or ended by a signal that ends the batch between files
        // (the group opened and recorded is written whole first).
        kill(r.pid, round % 2 == 0 ? SIGKILL : SIGTERM);
        const run_result killed = finish(r, "");
        int written = 0;
        for (const std::string& name : names) written += read(name) != file ? 1 : 0;
        // Killed before the log's first line went out (between its making
        // and its first write), the run has written no file: the log is
        // empty and no log of tvsl-set, which --undo says.
        if (!exists(log) || read(log).empty()) {
            EXPECT_EQ(written, 0) << "round " << round;
            if (exists(log)) {
                const run_result refused = set({"--undo", log});
                EXPECT_EQ(refused.status, 1) << "round " << round;
                EXPECT_EQ(refused.err, "tvsl-set: --undo " + log + ": no undo log of tvsl-set; nothing is undone\n");
            }
            continue;
        }
        const run_result undone = set({"--undo", log});
        EXPECT_EQ(undone.err, "") << "round " << round << ", killed with " << killed.status << ", " << written
                                  << " files written";
        EXPECT_EQ(undone.status, 0) << "round " << round;
        const std::map<std::string, file_image> after = images(names);
        for (const std::string& name : names) {
            ASSERT_EQ(after.at(name), before.at(name)) << "round " << round << ", " << name << ", " << written
                                                       << " files written, log of " << read(log).size() << " bytes";
        }
    }
}

// A group never waits for a lock while it holds files: two logged runs
// over the same files from opposite ends, and a file named twice, end as
// unlogged runs do, every edit in.
TEST_F(undo_test, logged_runs_on_the_same_files_at_once_wait_for_each_other_without_a_deadlock) {
    const bytes file = make_pic2({});
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i) {
        std::string name = "f";  // built in steps: g++ 12 warns wrongly about "f" + ... + ".P2"
        name += std::to_string(i);
        name += ".P2";
        names.push_back(name);
    }
    const bytes edited = with_u16(with_title(file, "both runs"), 100, 9);
    for (int round = 0; round < 5; ++round) {
        for (const std::string& name : names) put(name, file, 1000000000);
        std::filesystem::remove(path("a.log"));
        std::filesystem::remove(path("b.log"));
        run_options title = set_options({"--undo-log", "a.log", "--title", "both runs"});
        title.args.insert(title.args.end(), names.begin(), names.end());
        run_options number = set_options({"--undo-log", "b.log", "--number", "9", "f0.P2"});
        number.args.insert(number.args.end(), names.rbegin(), names.rend());  // from the other end, f0 twice
        started_run a = start(title);
        started_run b = start(number);
        EXPECT_EQ(finish(a, "", 20).out, "tvsl-set: 100 files edited\n") << "round " << round;
        EXPECT_EQ(finish(b, "", 20).out, "tvsl-set: 100 files edited, 1 unchanged\n") << "round " << round;
        for (const std::string& name : names) ASSERT_EQ(read(name), edited) << "round " << round << ", " << name;
        EXPECT_EQ(log_lines(read("a.log")).size(), 101u);
        EXPECT_EQ(log_lines(read("b.log")).size(), 101u);
    }
}

TEST_F(undo_test, an_existing_or_unwritable_log_touches_no_file) {
    const bytes file = make_pic2({});
    put("a.P2", file, 1000000000, 9);
    write("undo.log", "a log of mine\n");
    std::filesystem::create_symlink("nowhere", path("link.log"));
    for (const char* existing : {"undo.log", "link.log", "a.P2"}) {
        const bytes kept = std::filesystem::is_symlink(path(existing)) ? "" : read(existing);
        const run_result r = set({"--undo-log", existing, "--title", "T", "a.P2"});
        EXPECT_EQ(r.err, std::string("tvsl-set: --undo-log ") + existing +
                             ": exists already (each run writes a log of its own)\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.status, 1);
        if (!kept.empty()) {
            EXPECT_EQ(read(existing), kept);
        }
        EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 9})) << existing;
    }
    EXPECT_FALSE(exists("nowhere"));

    std::filesystem::create_directories(path("closed"));
    chmod(path("closed").c_str(), 0555);
    run_options unwritable = set_options({"--undo-log", "closed/undo.log", "--title", "T", "a.P2"});
    unwritable.unprivileged = true;
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path("a.P2").c_str(), 65534, 65534), 0);
    }
    const run_result denied = run(unwritable);
    EXPECT_EQ(denied.err, "tvsl-set: --undo-log closed/undo.log: cannot be created: permission denied\n");
    EXPECT_EQ(denied.status, 2);
    const run_result missing = set({"--undo-log", "no/such/dir/undo.log", "--title", "T", "a.P2"});
    EXPECT_EQ(missing.err, "tvsl-set: --undo-log no/such/dir/undo.log: cannot be created\n");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 9}));
    // A log that fills the disk stops the run before any file is written.
    run_options full = set_options({"--undo-log", "full.log", "--title", "T", "a.P2"});
    full.file_size_limit = 400;  // the first line, not the record after it
    const run_result stopped = run(full);
    EXPECT_EQ(stopped.err,
              "tvsl-set: --undo-log full.log: the undo log could not be written; the run stops before the next "
              "file is written\n");
    EXPECT_EQ(stopped.out, "tvsl-set: 0 files edited\n");
    EXPECT_EQ(stopped.status, 2);
    EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 9}));
    // A dry run writes no log at all.
    const run_result dry = set({"--dry-run", "--undo-log", "dry.log", "--title", "T", "a.P2"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_FALSE(exists("dry.log"));
}

TEST_F(undo_test, a_log_that_is_not_one_touches_no_file) {
    const bytes file = make_pic2({});
    put("a.P2", file, 1000000000, 9);
    ASSERT_EQ(set({"--undo-log", "good.log", "--title", "T", "a.P2"}).status, 0);
    const file_image edited = image("a.P2");
    const std::vector<std::string> good = log_lines(read("good.log"));
    const std::string record = good[1];
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = record;
        changed.replace(changed.find(from), from.size(), to);
        return good[0] + "\n" + changed + "\n";
    };
    struct bad_log {
        std::string label;
        bytes content;
        std::string why;
    };
    const std::vector<bad_log> logs = {
        {"empty", "", "no undo log of tvsl-set"},
        {"text", "some notes\nof mine\n", "no undo log of tvsl-set"},
        {"a first line cut short", good[0].substr(0, 30), "no undo log of tvsl-set"},
        {"another version", replaced("", "").replace(good[0].find("\"version\": 1"), 12, "\"version\": 2"),
         "no undo log of tvsl-set"},
        {"a record cut in the middle", good[0] + "\n" + record.substr(0, 100) + "\n" + record + "\n",
         "line 2 is no record of the log"},
        {"a header of 119 bytes", replaced("\"before\": \"5032", "\"before\": \"32"), "line 2 is no record of the log"},
        {"no Pic2 header", replaced("\"after\": \"5032", "\"after\": \"5033"), "line 2 is no record of the log"},
        {"nanoseconds past a second", replaced("\"nanoseconds\": 9", "\"nanoseconds\": 1000000000"),
         "line 2 is no record of the log"},
        {"a date that is no whole number", replaced("\"nanoseconds\": 9", "\"nanoseconds\": 9.5"),
         "line 2 is no record of the log"},
        {"no inode", replaced("\"inode\"", "\"node\""), "line 2 is no record of the log"},
        // Dates no host's file time holds, which a file system would take
        // as its first or last date.
        {"seconds past 9999", replaced("\"seconds\": 1000000000", "\"seconds\": 253402300800"),
         "line 2 is no record of the log"},
        {"seconds before 1601", replaced("\"seconds\": 1000000000", "\"seconds\": -11644473601"),
         "line 2 is no record of the log"},
        {"seconds past 64 bits", replaced("\"seconds\": 1000000000", "\"seconds\": 99999999999999999999"),
         "line 2 is no record of the log"},
        {"a name in hex that is not the name", replaced("\"file\": \"a.P2\"", "\"file\": \"a.P2\", \"file_hex\": \"62\""),
         "line 2 is no record of the log"},
    };
    for (const bad_log& log : logs) {
        write("bad.log", log.content);
        const run_result r = set({"--undo", "bad.log"});
        EXPECT_EQ(r.err, "tvsl-set: --undo bad.log: " + log.why + "; nothing is undone\n") << log.label;
        EXPECT_EQ(r.out, "") << log.label;
        EXPECT_EQ(r.status, 1) << log.label;
        EXPECT_EQ(image("a.P2"), edited) << log.label;
    }
    const run_result gone = set({"--undo", "none.log"});
    EXPECT_EQ(gone.err, "tvsl-set: --undo none.log: no such file\n");
    EXPECT_EQ(gone.status, 1);

    // Edited by another tool, keys in another order and no blanks, with a
    // last line cut short: the same log.
    const std::string rewrite =
        "python3 -c 'import json, sys\n"
        "lines = open(sys.argv[1]).read().splitlines()\n"
        "record = json.loads(lines[1])\n"
        "print(lines[0])\n"
        "print(json.dumps(dict(reversed(list(record.items()))), separators=(\",\", \":\")))\n"
        "print(lines[1][:50], end=\"\")\n"
        "' " + path("good.log") + " > " + path("edited.log");
    ASSERT_EQ(std::system(rewrite.c_str()), 0);
    const run_result r = set({"--undo", "edited.log"});
    EXPECT_EQ(r.err, "") << read("edited.log");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 9}));
}

TEST_F(undo_test, an_undo_takes_no_other_edit_and_no_file_name) {
    const bytes file = make_pic2({});
    put("a.P2", file, 1000000000, 9);
    ASSERT_EQ(set({"--undo-log", "undo.log", "--title", "T", "a.P2"}).status, 0);
    const file_image edited = image("a.P2");
    const std::string why = "tvsl-set: --undo takes its files and their edits from the log: no file name and no "
                            "other option but --dry-run, --json, --sync and --wait\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--undo", "undo.log", "a.P2"}, {"--undo", "undo.log", "--title", "T"},
          {"--undo", "undo.log", "--file-date", "keep"}, {"--undo", "undo.log", "-r"},
          {"--undo-log", "more.log", "--undo", "undo.log"}}) {
        const run_result r = set(args);
        EXPECT_EQ(r.err, why) << args[2];
        EXPECT_EQ(r.status, 1) << args[2];
        EXPECT_EQ(image("a.P2"), edited) << args[2];
    }
    EXPECT_EQ(set({"--undo="}).err, "tvsl-set: --undo needs a file name\n");
    EXPECT_EQ(set({"--undo-log=", "--title", "T", "a.P2"}).err, "tvsl-set: --undo-log needs a file name\n");
    const run_result synced = set({"--undo", "undo.log", "--sync"});
    EXPECT_EQ(synced.out, "tvsl-set: 1 file undone\n");
    EXPECT_EQ(image("a.P2"), (file_image{file, 1000000000, 9}));
}

}  // namespace
}  // namespace tvsl_test
