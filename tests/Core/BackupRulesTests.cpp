// The decisions of the backup run, driven by tables with every input given (the clock included).
#include <gtest/gtest.h>

#include "Core/BackupRules.h"

using namespace BackupRules;
using namespace std::chrono;
using Args = std::vector<std::string>;

namespace {

// A fixed instant, noon UTC on 10 March 2025. The tests below that need a date with a time derive
// it as an offset from this one, so boundaries such as 86400 against 86401 seconds stay exact and
// don't depend on when the suite runs.
const Date t0 = sys_days{2025y / March / 10} + hours(12);

// Builds a history record in one expression. Leaving out `kind` makes it a record of a backup; the
// tests pass "check" for an integrity check, which the rules must not count as a backup.
RunRecord rec(DestinationID dest, Outcome outcome, std::string message, Date date,
              std::optional<std::string> kind = std::nullopt) {
    RunRecord r;
    // The id has to be built while `message` still holds its text, because the parameter is moved
    // from a few lines further down. Two records with the same message and date get the same id.
    r.id = message + "-" + std::to_string(date.time_since_epoch().count());
    r.destination = dest;
    r.outcome = outcome;
    r.message = std::move(message);
    r.date = date;
    r.kind = std::move(kind);
    return r;
}

// The local folder is filled in even when the local disk is off, so a test can show that the
// folder alone has no effect and that the enabled flag decides.
AppConfig withDestinations(bool local, bool drive, bool server) {
    AppConfig c;
    c.localEnabled = local;
    c.localFolder = "/media/disk";
    c.driveEnabled = drive;
    c.serverEnabled = server;
    return c;
}

}  // namespace

// The rows fix the order of the gates: an enabled destination first, then the confirmed key, then
// the battery. A manual run passes the last two, but not the first: with nothing enabled it still
// gives `nothingEnabled`.
TEST(BackupRules, GatesBeforeTheKey) {
    struct Case {
        bool anyEnabled, manual, keySaved, skipOnBattery, battery;
        Gate expected;
    } cases[] = {
        {false, true, true, false, false, Gate::nothingEnabled},
        {true, false, false, false, false, Gate::keyNotSaved},
        {true, true, false, false, false, Gate::run},  // the user started it: the kit gate is the app's
        {true, false, true, true, true, Gate::onBattery},
        {true, true, true, true, true, Gate::run},  // a manual run backs up on battery too
        {true, false, true, false, true, Gate::run},
        {true, false, true, true, false, Gate::run},
    };
    for (const auto& c : cases) {
        // One enabled destination is enough to pass the first gate, so the local one stands for
        // all three.
        AppConfig config = withDestinations(c.anyEnabled, false, false);
        config.keySaved = c.keySaved;
        config.skipOnBattery = c.skipOnBattery;
        bool asked = false;
        // The power source is handed over as a callback rather than a value, which lets the test
        // see whether the gate asked for it as well as what it decided.
        const Gate g = gate(config, c.manual, [&] {
            asked = true;
            return c.battery;
        });
        EXPECT_EQ(g, c.expected) << c.anyEnabled << c.manual << c.keySaved << c.skipOnBattery << c.battery;
        if (c.manual || !c.skipOnBattery) {
            EXPECT_FALSE(asked) << "the power source is read only when it matters";
        }
    }
    // The order is part of the result: local, drive, server. Turning one off closes the gap
    // without moving the others.
    EXPECT_EQ(enabledDestinations(withDestinations(true, true, true)),
              (std::vector{DestinationID::local, DestinationID::drive, DestinationID::server}));
    EXPECT_EQ(enabledDestinations(withDestinations(false, true, true)),
              (std::vector{DestinationID::drive, DestinationID::server}));
}

TEST(BackupRules, ExclusionFileAndCommandLine) {
    // Each call also checks that no user pattern was reported as left out. That holds below even
    // when the repository's own folder can't be written to the file: its missing line is not
    // counted as a refused exclusion.
    const auto excludeFile = [](const AppConfig& config, const std::string& home) {
        const ExclusionFile file = exclusionFile(config, home);
        EXPECT_TRUE(file.leftOut.empty());
        return file.content;
    };
    AppConfig c = withDestinations(false, false, true);
    // Only a tilde at the very start is replaced, and purely as text: "~x" becomes "/home/alx",
    // not the home of a user named x. The tilde inside "/abs/~path" stays.
    c.excludes = {"~", "~/Library/Caches", "~x", "node_modules", "/abs/~path"};
    EXPECT_EQ(excludeFile(c, "/home/al"), "/home/al\n/home/al/Library/Caches\n/home/alx\nnode_modules\n/abs/~path");
    // With the local disk on, the repository's folder is added as the last line, so that a backup
    // of the disk holding it doesn't copy the repository into itself.
    c.localEnabled = true;
    EXPECT_EQ(excludeFile(c, "/home/al"),
              "/home/al\n/home/al/Library/Caches\n/home/alx\nnode_modules\n/abs/~path\n/media/disk/Quillmar.backup");
    // With no user patterns the repository line stands alone, without an empty line before it or a
    // newline after it.
    c.excludes.clear();
    EXPECT_EQ(excludeFile(c, "/h"), "/media/disk/Quillmar.backup");
    // The repository's folder is read literally, whatever its name; the user's patterns stay patterns.
    c.excludes = {"[ab].log", "~/$CACHE"};
    c.localFolder = "/media/al/Disk [2] *?\\ $HOME";
    EXPECT_EQ(excludeFile(c, "/h"), "[ab].log\n/h/$CACHE\n/media/al/Disk \\[2] \\*\\?\\\\ $$HOME/Quillmar.backup");
    // A line break would split the folder into two patterns, so its line is dropped whole while
    // the user's patterns stay in the file.
    for (const char* folder : {"/media/al/two\nlines", "/media/al/cr\r", "/media/al/tab\tname"}) {
        c.localFolder = folder;
        EXPECT_EQ(excludeFile(c, "/h"), "[ab].log\n/h/$CACHE") << "no line can hold it: the tag alone leaves it out";
    }
    c.localFolder = "/media/disk";
    c.excludes.clear();
    // Only the first line counts, and it must be the fixed words followed by an identifier of the
    // right form. Text after the newline is cut off; a malformed identifier or an empty file gives
    // no header at all.
    EXPECT_EQ(RepositoryTag::header("Quillmar repository 0F0E5E8A-3C2B-4A1D-9E8F-7A6B5C4D3E2F\nmore"),
              "Quillmar repository 0F0E5E8A-3C2B-4A1D-9E8F-7A6B5C4D3E2F");
    EXPECT_FALSE(RepositoryTag::header("Quillmar repository not-an-id\n"));
    EXPECT_FALSE(RepositoryTag::header(""));

    c.excludeCaches = true;
    // Two options depend on the input here: `--exclude-caches` on the setting, and `--pack-size
    // 64` on the destination, since the local call below goes without it. The sources come last,
    // after every option.
    EXPECT_EQ(backupArguments(c, DestinationID::server, "host", "/s/excludes.txt", {"/a", "/b"}),
              (Args{"backup", "--json", "--tag", "quillmar", "--host", "host", "--exclude-file", "/s/excludes.txt",
                    "--exclude", ".quillmar-restore-??????", "--exclude-caches", "--pack-size", "64", "/a", "/b"}));
    c.excludeCaches = false;
    EXPECT_EQ(backupArguments(c, DestinationID::local, "host", "/s/excludes.txt", {"/a"}),
              (Args{"backup", "--json", "--tag", "quillmar", "--host", "host", "--exclude-file", "/s/excludes.txt",
                    "--exclude", ".quillmar-restore-??????", "/a"}));
    // With a header, restic is also told to skip any folder holding a `.quillmar-repository` file
    // that begins with that text. This recognises the repository by its content, so it works where
    // no exclude line could name the folder.
    EXPECT_EQ(backupArguments(c, DestinationID::local, "host", "/s/excludes.txt", {"/a"}, "Quillmar repository X"),
              (Args{"backup", "--json", "--tag", "quillmar", "--host", "host", "--exclude-file", "/s/excludes.txt",
                    "--exclude", ".quillmar-restore-??????", "--exclude-if-present",
                    ".quillmar-repository:Quillmar repository X", "/a"}));
}

// The exclude file holds one pattern per line, so a pattern with a line break can't be written as
// one. Such a pattern is dropped whole, and the patterns around it keep their order and their
// tilde expansion.
TEST(BackupRules, APatternWithAControlCharacterIsLeftOutNotSplit) {
    AppConfig c = withDestinations(false, true, false);
    // As a hand-edited settings file can hold them: each would be read as several patterns, one of
    // them the "*" that leaves out everything.
    c.excludes = {"node_modules", "Scaricati\n*", "~/Foto\r\n*", "tab\there", "~/.cache", "esc\x1b", "nel\u0085*"};
    const ExclusionFile file = exclusionFile(c, "/home/al");
    EXPECT_EQ(file.content, "node_modules\n/home/al/.cache");
    // The refused patterns come back as the settings hold them, with the tilde of "~/Foto" not
    // expanded, so the message can show the user the text to look for. The last one shows that
    // U+0085, which lies outside ASCII, counts as a control character too.
    EXPECT_EQ(file.leftOut, (Args{"Scaricati\n*", "~/Foto\r\n*", "tab\there", "esc\x1b", "nel\u0085*"}));
    // The message escapes what it quotes, so it stays on one line itself: a newline is shown as
    // \n, and the escape character as \x with two capital hex digits.
    EXPECT_EQ(leftOutMessage("Scaricati\n*"),
              "Esclusione ignorata perché contiene un a capo o un carattere di controllo: Scaricati\\n*");
    EXPECT_EQ(leftOutMessage("esc\x1b"),
              "Esclusione ignorata perché contiene un a capo o un carattere di controllo: esc\\x1B");
}

TEST(BackupRules, ARemoteFolderWithAControlCharacterIsRefused) {
    AppConfig c;
    // A configuration with its default folders has no problem to report, so an untouched field
    // doesn't block a run.
    EXPECT_FALSE(locationProblem(c, DestinationID::drive));
    EXPECT_FALSE(locationProblem(c, DestinationID::server));
    c.driveFolder = "Quillmar/mac\nother";
    c.serverPath = "backup\tcopy";
    // The kind of server decides what the path field is called: with `s3` the message has to name
    // «Bucket e cartella», the label the user must look for.
    c.serverKind = ServerKind::s3;
    c.localFolder = "/media/two\nlines";  // the repository's own folder, made by the user's folder panel
    EXPECT_EQ(locationProblem(c, DestinationID::drive),
              "Il campo «Cartella su Drive» contiene un a capo o un carattere di controllo: toglilo e riprova.");
    EXPECT_EQ(locationProblem(c, DestinationID::server),
              "Il campo «Bucket e cartella» contiene un a capo o un carattere di controllo: toglilo e riprova.");
    EXPECT_FALSE(locationProblem(c, DestinationID::local));
}

TEST(BackupRules, SourcesKeepOnlyAbsolutePathsThatExist) {
    AppConfig c;
    // Of the six paths two exist. "-rf", "relative/dir" and "~/Documenti" don't start with a slash
    // and make up the three refused; "/gone" is absolute but missing, so it is left out without
    // being counted. Unlike in the exclusions, a tilde is not expanded here. A source such as
    // "-rf" would otherwise reach restic as an option.
    c.sources = {"/gone", "/file.txt", "-rf", "relative/dir", "~/Documenti", "/folder"};
    const auto found = sources(c, [](const std::string& p) { return p == "/file.txt" || p == "/folder"; });
    EXPECT_EQ(found.existing, (Args{"/file.txt", "/folder"}));
    EXPECT_EQ(found.refused, 3);
}

TEST(BackupRules, Restic014ProgressLines) {
    BackupProgress p;
    // Plain text, a message type that isn't a string and a JSON value that isn't an object are all
    // passed over without an exception, so an unexpected line can't end the run.
    EXPECT_EQ(readProgressLine("reading repository password from stdin", p), LineKind::ignored);
    EXPECT_EQ(readProgressLine("{\"message_type\":42}", p), LineKind::ignored);
    EXPECT_EQ(readProgressLine("[1,2]", p), LineKind::ignored);

    EXPECT_EQ(readProgressLine(R"({"message_type":"status","seconds_elapsed":1,"seconds_remaining":7,)"
                               R"("percent_done":0.25,"total_files":40,"files_done":10,"total_bytes":4000,)"
                               R"("bytes_done":1000,"error_count":0,"current_files":["/a/one","/a/two"]})",
                               p),
              LineKind::status);
    EXPECT_EQ(p.status.phase, "Copia dei file");
    EXPECT_DOUBLE_EQ(p.status.percent, 0.25);
    EXPECT_EQ(p.status.filesDone, 10);
    EXPECT_EQ(p.status.totalFiles, 40);
    EXPECT_EQ(p.status.bytesDone, 1000);
    EXPECT_EQ(p.status.totalBytes, 4000);
    EXPECT_EQ(p.status.secondsRemaining, 7);
    // restic lists every file it is working on; only the first is kept for display.
    EXPECT_EQ(p.status.currentFile, "/a/one");

    // Before restic can estimate, it sends neither an estimate nor a file.
    readProgressLine(R"({"message_type":"status","percent_done":0.5,"total_files":40.9,"files_done":"x"})", p);
    // The previous line had set 7 seconds and "/a/one". A status line without these fields must
    // clear them, or the window would go on showing an old estimate and file.
    EXPECT_EQ(p.status.secondsRemaining, std::nullopt);
    EXPECT_EQ(p.status.currentFile, std::nullopt);
    // A fraction is cut, not rounded: 40.9 gives 40. A figure of the wrong type counts as 0 in the
    // next check rather than leaving the earlier 10 in place.
    EXPECT_EQ(p.status.totalFiles, 40);
    EXPECT_EQ(p.status.filesDone, 0);

    EXPECT_EQ(readProgressLine(R"({"message_type":"error","error":{"message":"x"},"during":"archival"})", p),
              LineKind::error);
    EXPECT_EQ(p.errors, 1);

    // restic 0.14's summary: no packed figure.
    readProgressLine(R"({"message_type":"summary","files_new":5,"files_changed":2,"files_unmodified":0,)"
                     R"("data_added":123456,"total_files_processed":7,"snapshot_id":"ab"})",
                     p);
    // The counters are worked out from the stored summary when asked for. With no packed figure,
    // `dataAdded` falls back to `data_added`, here 123456.
    Counters c = counters(p.summary);
    EXPECT_EQ(c.filesNew, 5);
    EXPECT_EQ(c.filesChanged, 2);
    EXPECT_EQ(c.dataAdded, 123456);
    // Newer restic: the packed figure wins; the last summary replaces an earlier one.
    readProgressLine(R"({"message_type":"summary","files_new":1,"data_added":900,"data_added_packed":300})", p);
    c = counters(p.summary);
    EXPECT_EQ(c.filesNew, 1);
    // The second summary has no `files_changed`. The result is 0 and not the 2 of the first one,
    // which shows that the summaries are not merged.
    EXPECT_EQ(c.filesChanged, 0);
    EXPECT_EQ(c.dataAdded, 300);
    EXPECT_EQ(counters(nlohmann::json::object()).dataAdded, 0);
}

// A figure an int64 cannot hold is no figure: never a negative count wrapped round, nor one clamped.
TEST(BackupRules, ProgressFiguresThatDoNotFitAreRefused) {
    BackupProgress p;
    // 9223372036854775808 is 2^63, one more than an int64 can hold. The other figures reach the
    // same limit as floating-point numbers, in both directions: 1e19 and 9.3e18 lie above the
    // range and -1e19 below it.
    readProgressLine(R"({"message_type":"status","percent_done":0.5,"total_files":9223372036854775808,)"
                     R"("files_done":1e19,"total_bytes":9223372036854775808,"bytes_done":-1e19,)"
                     R"("seconds_remaining":9.3e18})",
                     p);
    EXPECT_EQ(p.status.totalFiles, 0);
    EXPECT_EQ(p.status.filesDone, 0);
    EXPECT_EQ(p.status.totalBytes, 0);
    EXPECT_EQ(p.status.bytesDone, 0);
    EXPECT_EQ(p.status.secondsRemaining, std::nullopt) << "no estimate rather than a wrong one";

    readProgressLine(R"({"message_type":"summary","files_new":9223372036854775808,"files_changed":2.9,)"
                     R"("data_added":9223372036854775807,"data_added_packed":9223372036854775808})",
                     p);
    const Counters c = counters(p.summary);
    EXPECT_EQ(c.filesNew, 0);
    EXPECT_EQ(c.filesChanged, 2);
    // The packed figure is present but doesn't fit, so the result is 0. There is no falling back
    // to `data_added`, although its 9223372036854775807 is exactly the largest value that would
    // fit.
    EXPECT_EQ(c.dataAdded, 0);
}

TEST(BackupRules, IncompleteBackupCountsItsErrors) {
    const std::string stderrText =
        "{\"message_type\":\"error\",\"error\":{},\"during\":\"scan\",\"item\":\"/x\"}\n"
        "Warning: at least one source file could not be read\n"
        "\n"
        "{\"message_type\":\"error\",\"item\":\"/y\"}\n"
        "{\"message_type\":\"status\"}\n";
    // Only JSON lines whose type is "error" count: the first and the fourth. The plain warning,
    // the empty line and the status message are skipped, and the fourth counts even without an
    // "error" object.
    EXPECT_EQ(errorLines(stderrText), 2);
    EXPECT_EQ(errorLines(""), 0);

    // restic ends with status 3 when some source data could not be read. If no error line was
    // counted, the message still speaks of 1 element, since 0 would contradict the status.
    EXPECT_EQ(finished(3, 0, 0).message, "Completato, ma 1 elementi non erano leggibili");
    EXPECT_EQ(finished(3, 5 + 2, 0).message, "Completato, ma 7 elementi non erano leggibili");
    EXPECT_EQ(finished(3, 5, 0).outcome, Outcome::warning);
    EXPECT_EQ(finished(0, 0, 0).outcome, Outcome::ok);
    EXPECT_EQ(finished(0, 0, 0).message, "Completato");
    // The third count is enough by itself to turn status 0 with no read errors into a warning.
    EXPECT_EQ(finished(0, 0, 2).outcome, Outcome::warning);
}

TEST(BackupRules, StatusWritesAreThrottled) {
    // A status message every 0.1 s for 2 s.
    const steady_clock::time_point start{};
    // Empty until the first write, which is why the very first message is due at once.
    std::optional<steady_clock::time_point> last;
    std::vector<int> writes;
    for (int i = 0; i <= 20; ++i) {
        const auto now = start + milliseconds(100 * i);
        if (statusWriteDue(last, now)) {
            // The time moves forward only when a write happens. Setting it on every message would
            // keep the gap at 0.1 s, and no later write would fall due.
            last = now;
            writes.push_back(i);
        }
    }
    // The 21 messages span exactly 2 s. One write a second would fall on messages 0, 10 and 20,
    // which gives the limit of three.
    EXPECT_LE(writes.size(), 3u);
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), 0);
}

TEST(BackupRules, KeepRules) {
    // Hourly copies are 24 divided by the interval, cut to a whole number: 5 hours gives 4. An
    // interval of 0 counts as 1, and at 24 the option is dropped. Daily copies stop at 30. Beyond
    // 30 days the weeks are the days divided by 7: 31 gives 4 and 365 gives 52. Keeping for 0 days
    // means 5200 weeks, and -1 keeps only the last copy.
    struct Case {
        int64_t keepDays, intervalHours;
        Args keep;
        // Keeping only the last copy allows a prune every day (86400 s), the other rules one a
        // week (604800 s).
        int64_t pruneSeconds;
    } cases[] = {
        {730, 1, {"--keep-within", "24h", "--keep-hourly", "24", "--keep-daily", "30", "--keep-weekly", "104"}, 604800},
        {-1, 1, {"--keep-last", "1"}, 86400},
        {-1, 24, {"--keep-last", "1"}, 86400},
        {0, 1, {"--keep-within", "24h", "--keep-hourly", "24", "--keep-daily", "30", "--keep-weekly", "5200"}, 604800},
        {7, 1, {"--keep-within", "24h", "--keep-hourly", "24", "--keep-daily", "7"}, 604800},
        {30, 6, {"--keep-within", "24h", "--keep-hourly", "4", "--keep-daily", "30"}, 604800},
        {90, 24, {"--keep-within", "24h", "--keep-daily", "30", "--keep-weekly", "12"}, 604800},
        {365, 3, {"--keep-within", "24h", "--keep-hourly", "8", "--keep-daily", "30", "--keep-weekly", "52"}, 604800},
        {1825,
         12,
         {"--keep-within", "24h", "--keep-hourly", "2", "--keep-daily", "30", "--keep-weekly", "260"},
         604800},
        {31, 24, {"--keep-within", "24h", "--keep-daily", "30", "--keep-weekly", "4"}, 604800},
        {30, 5, {"--keep-within", "24h", "--keep-hourly", "4", "--keep-daily", "30"}, 604800},
        {30, 0, {"--keep-within", "24h", "--keep-hourly", "24", "--keep-daily", "30"}, 604800},
    };
    for (const auto& c : cases) {
        const KeepRules r = keepRules(c.keepDays, c.intervalHours);
        EXPECT_EQ(r.arguments, c.keep) << c.keepDays << "/" << c.intervalHours;
        EXPECT_EQ(r.pruneInterval.count(), c.pruneSeconds) << c.keepDays;
    }
}

TEST(BackupRules, PruneCadence) {
    // The time since the last prune must be strictly longer than the interval of the keep rules: a
    // week at 730 days, a day at -1. With no earlier prune on record it is due straight away.
    struct Case {
        int64_t keepDays;
        std::optional<seconds> sinceLastPrune;
        bool prune;
    } cases[] = {
        {730, std::nullopt, true},    {730, days(6), false}, {730, seconds(604800), false},  // strictly more than a
                                                                                             // week
        {730, seconds(604801), true}, {730, days(8), true},  {-1, hours(24), false},        {-1, hours(25), true},
        {-1, std::nullopt, true},
    };
    for (const auto& c : cases) {
        AppConfig config;
        config.keepDays = c.keepDays;
        std::optional<Date> last;
        if (c.sinceLastPrune) last = t0 - *c.sinceLastPrune;
        const Forget f = forget(config, last, t0);
        EXPECT_EQ(f.prune, c.prune) << c.keepDays;
        // `--prune` comes last when it is due. Otherwise the last argument belongs to the keep
        // rules and the snapshots are only forgotten, which leaves the space to a later run.
        EXPECT_EQ(f.arguments.back() == "--prune", c.prune);
        // Grouping by host alone matters: restic's default also groups by paths, so a change of
        // sources would start a new group and the old one would keep its snapshots under its own
        // count.
        EXPECT_EQ(Args(f.arguments.begin(), f.arguments.begin() + 5),
                  (Args{"forget", "--tag", "quillmar", "--group-by", "host"}));
    }
}

TEST(BackupRules, CheckCadenceAndDataSubset) {
    // A repository with no check on record is due at once. After that the gap must exceed a week:
    // 604800 s is not enough, 604801 s is.
    EXPECT_TRUE(checkDue(std::nullopt, t0));
    EXPECT_FALSE(checkDue(t0 - seconds(604800), t0));
    EXPECT_TRUE(checkDue(t0 - seconds(604801), t0));

    // Weeks follow ISO 8601: they begin on Monday and belong to the year of their Thursday, so 3
    // January 2021 is still in week 53. The part to read is the week modulo 20, plus 1: week 19
    // gives 20/20, week 20 gives 1/20 and week 53 gives 14/20. Consecutive week numbers thus move
    // through the parts in turn.
    struct Case {
        year_month_day day;
        int week;
        std::string subset;
    } cases[] = {
        {2025y / May / 12, 20, "1/20"},       {2025y / May / 11, 19, "20/20"},    {2026y / January / 1, 1, "2/20"},
        {2024y / December / 30, 1, "2/20"},  // belongs to the first week of 2025
        {2020y / December / 31, 53, "14/20"}, {2021y / January / 3, 53, "14/20"}, {2027y / January / 1, 53, "14/20"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(weekOfYear(c.day), c.week)
            << static_cast<int>(c.day.year()) << "-" << static_cast<unsigned>(c.day.month()) << "-"
            << static_cast<unsigned>(c.day.day());
        EXPECT_EQ(checkArguments(DestinationID::local, c.day), (Args{"check", "--read-data-subset", c.subset}));
    }
    // Remote destinations get a check without reading the data, because restic would have to
    // download every pack it reads.
    EXPECT_EQ(checkArguments(DestinationID::drive, 2025y / May / 12), Args{"check"});
    EXPECT_EQ(checkArguments(DestinationID::server, 2025y / May / 12), Args{"check"});
}

TEST(BackupRules, CheckOutcomes) {
    auto result = [](int status, std::string err) {
        ProcessResult r;
        r.status = status;
        r.errorOutput = std::move(err);
        return r;
    };
    // Cancellation is decided first: it leaves no trace even with status 0. A lock held by another
    // process comes next, known by its text at status 1 or by status 11. Only then is a non-zero
    // status a failure, with a fixed message if restic reports errors in the repository and the
    // caller's description otherwise.
    struct Case {
        ProcessResult result;
        bool cancelled;
        CheckVerdict verdict;
        std::string message;
    } cases[] = {
        {result(0, ""), false, CheckVerdict::passed, "Nessun errore trovato"},
        {result(1, "pack 1234: not found\nFatal: repository contains errors\n"), false, CheckVerdict::failed,
         "Il backup contiene dati danneggiati"},
        {result(1, "Fatal: unable to load index\n"), false, CheckVerdict::failed, "described"},
        {result(130, "signal interrupt received, cleaning up\n"), true, CheckVerdict::noTrace, ""},
        {result(0, ""), true, CheckVerdict::noTrace, ""},
        // Another restic holds a lock: the repository is not damaged (restic 0.14 words it, newer ones say 11).
        {result(1,
                "unable to create lock in backend: repository is already locked by PID 77 on host by root\n"
                "the `unlock` command can be used to remove stale locks\n"),
         false, CheckVerdict::noTrace, ""},
        {result(11, ""), false, CheckVerdict::noTrace, ""},
    };
    for (const auto& c : cases) {
        const CheckResult r = checkResult(c.result, c.cancelled, "described");
        EXPECT_EQ(r.verdict, c.verdict) << c.result.errorOutput;
        if (c.verdict != CheckVerdict::noTrace) {
            EXPECT_EQ(r.message, c.message);
        }
    }
}

TEST(BackupRules, ARunKeptOutSpeaksOnlyOfAHolderThatLooksStuck) {
    const system_clock::time_point now = t0;
    RunStatus holder;
    holder.destination = DestinationID::server;
    const struct {
        std::string name;
        std::string phase;
        // How long the holder's status has gone without a change, the only sign used here that it
        // is stuck. The limit is one hour and includes the hour itself: 59 minutes give no record,
        // 60 do. Fifty hours are given as 2 days, cut to whole days.
        system_clock::duration unchanged;
        std::optional<std::string> message;
    } cases[] = {
        {"rewritten just now", "Copia dei file", seconds(1), std::nullopt},
        {"not quite an hour", "Verifica dell'integrità", minutes(59), std::nullopt},
        {"an hour", "Copia dei file", hours(1),
         "Backup non avviato: un altro backup è fermo su \"Copia dei file\" da 1 ore"},
        {"two days", "Connessione", hours(50),
         "Backup non avviato: un altro backup è fermo su \"Connessione\" da 2 giorni"},
        {"a phase that would begin a second line", "Copia\n2025-03-10T12:00:00Z [local] ok: Completato", hours(3),
         "Backup non avviato: un altro backup è fermo su \"Copia2025-03-10T12:00:00Z [local] ok: Completato\" da 3 "
         "ore"},
        // Editors and the window break a line at U+2028, U+2029 and NEL as well.
        {"a phase with the other line breaks", "Copia\xE2\x80\xA8 [local] ok\xE2\x80\xA9 x\xC2\x85 y\xC2\x9B z",
         hours(3), "Backup non avviato: un altro backup è fermo su \"Copia [local] ok x y z\" da 3 ore"},
    };
    for (const auto& c : cases) {
        holder.phase = c.phase;
        // The record takes its destination from the run that holds the lock and its date from
        // `now`. Line breaks in the phase are removed, not replaced by a space, so a phase can't
        // forge a second log line: "Copia" and the text after the break are joined.
        const auto record = lockedOutRecord(holder, now - c.unchanged, now);
        ASSERT_EQ(record.has_value(), c.message.has_value()) << c.name;
        if (!record) continue;
        EXPECT_EQ(record->message, *c.message) << c.name;
        EXPECT_EQ(record->destination, DestinationID::server);
        EXPECT_EQ(record->outcome, Outcome::skipped);
        EXPECT_EQ(record->date, t0);
    }
}

TEST(BackupRules, EndOfRunAlerts) {
    using D = DestinationID;
    const auto skippedLocal = rec(D::local, Outcome::skipped, "Disco non collegato", t0);
    const auto okDrive = rec(D::drive, Outcome::ok, "Completato", t0);
    const auto failedServer = rec(D::server, Outcome::failed, "Fatal: boom", t0);
    // Puts this run's skip in front of the older records, newest first, so every history built
    // here begins with the run being judged.
    auto history = [&](std::vector<RunRecord> older) {
        std::vector<RunRecord> h = {skippedLocal};
        h.insert(h.end(), older.begin(), older.end());
        return h;
    };
    struct Case {
        std::string name;
        // The values stand in this order: the delay in hours (-1 turns alerts off), whether the
        // run was cancelled, the last alert, this run's records, the history, the time since when
        // the destination has had no success, and now.
        AlertInput input;
        std::optional<std::string> title;
        std::string body;
    } cases[] = {
        {"alerts off", {-1, false, {}, {failedServer}, {failedServer}, {}, t0}, {}, ""},
        {"cancelled run", {24, true, {}, {failedServer}, {failedServer}, {}, t0}, {}, ""},
        {"alert within a day (exactly 86400 s)",
         {24, false, t0 - seconds(86400), {failedServer}, {failedServer}, {}, t0},
         {},
         ""},
        {"alert more than a day ago",
         {24, false, t0 - seconds(86401), {failedServer}, {failedServer}, {}, t0},
         "Backup non riuscito",
         "Server privato: Fatal: boom"},
        {"empty run", {24, false, {}, {}, {}, {}, t0}, {}, ""},
        {"a failure comes first",
         {24, false, {}, {okDrive, failedServer}, {}, {}, t0},
         "Backup non riuscito",
         "Server privato: Fatal: boom"},
        {"a success: no alert", {24, false, {}, {skippedLocal, okDrive}, {}, {}, t0}, {}, ""},
        {"skipped, last success 30 h ago",
         {24, false, {}, {skippedLocal}, history({rec(D::drive, Outcome::ok, "Completato", t0 - hours(30))}), {}, t0},
         "Nessun backup da 30 ore",
         "Disco esterno: Disco non collegato"},
        {"skipped, last success 47 h ago",
         {24,
          false,
          {},
          {skippedLocal},
          history({rec(D::drive, Outcome::warning, "Completato, ma", t0 - hours(47) - minutes(59))}),
          {},
          t0},
         "Nessun backup da 47 ore",
         "Disco esterno: Disco non collegato"},
        {"skipped, last success 50 h ago",
         {24, false, {}, {skippedLocal}, history({rec(D::drive, Outcome::ok, "Completato", t0 - hours(50))}), {}, t0},
         "Nessun backup da 2 giorni",
         "Disco esterno: Disco non collegato"},
        {"skipped, last success 20 h ago",
         {24, false, {}, {skippedLocal}, history({rec(D::drive, Outcome::ok, "Completato", t0 - hours(20))}), {}, t0},
         {},
         ""},
        {"a check record is not a backup",
         {24,
          false,
          {},
          {skippedLocal},
          history({rec(D::local, Outcome::ok, "Nessun errore trovato", t0 - hours(2), "check"),
                   rec(D::local, Outcome::ok, "Completato", t0 - hours(30))}),
          {},
          t0},
         "Nessun backup da 30 ore",
         "Disco esterno: Disco non collegato"},
        {"alertAfterHours 0, last success 10 minutes ago",
         {0, false, {}, {skippedLocal}, history({rec(D::drive, Outcome::ok, "Completato", t0 - minutes(10))}), {}, t0},
         "Nessun backup da 1 ore",
         "Disco esterno: Disco non collegato"},
        {"no success, the oldest backup older than the delay",
         {24,
          false,
          {},
          {skippedLocal},
          history({rec(D::drive, Outcome::failed, "x", t0 - hours(30)),
                   rec(D::local, Outcome::cancelled, "Interrotto", t0 - hours(40))}),
          {},
          t0},
         "Backup non eseguito",
         "Disco esterno: Disco non collegato"},
        // Repeated identical skips fold into one record dated by the latest run: the history alone
        // would always say "just now". The state keeps when the destination first went without.
        {"never backed up: one folded skip, first skipped three days ago",
         {24, false, {}, {skippedLocal}, {skippedLocal}, t0 - hours(72), t0},
         "Backup non eseguito",
         "Disco esterno: Disco non collegato"},
        {"never backed up, first skipped an hour ago",
         {24, false, {}, {skippedLocal}, {skippedLocal}, t0 - hours(1), t0},
         {},
         ""},
        {"unreadable history: hours 0", {24, false, {}, {skippedLocal}, {}, {}, t0}, {}, ""},
    };
    // A failure alerts whatever the delay, even beside a success; a success without a failure
    // silences the alert. With skips only, the age of the last success decides, and a warning
    // counts as one. Ages are cut to whole hours, with 1 as the least: 47 h 59 min gives 47 hours,
    // 50 h gives 2 days. Without any success the title names no age.
    for (const auto& c : cases) {
        const auto alert = endOfRunAlert(c.input);
        // This has to be an ASSERT: it stops the test before a missing alert or title is
        // dereferenced below.
        ASSERT_EQ(alert.has_value(), c.title.has_value()) << c.name;
        if (!alert) continue;
        EXPECT_EQ(alert->title, *c.title) << c.name;
        EXPECT_EQ(alert->body, c.body) << c.name;
    }
}

TEST(BackupRules, FirstTimeWithoutSuccessSurvivesRepeatedSkips) {
    EngineState state;
    noteBackupRecord(state, rec(DestinationID::local, Outcome::skipped, "Disco non collegato", t0 - hours(72)));
    noteBackupRecord(state, rec(DestinationID::local, Outcome::skipped, "Disco non collegato", t0 - hours(1)));
    noteBackupRecord(state, rec(DestinationID::local, Outcome::failed, "x", t0));
    // Three runs without success, and the date is still that of the first. Later ones must not
    // move it, or a disk left unplugged for days would look as if it had only just been skipped.
    EXPECT_EQ(state.withoutSuccessSince.at("local"), t0 - hours(72));
    // A check record says nothing about backups.
    noteBackupRecord(state, rec(DestinationID::local, Outcome::ok, "Nessun errore trovato", t0, "check"));
    EXPECT_TRUE(state.withoutSuccessSince.contains("local"));
    // A warning still means a copy was made, so it ends the period without success and removes the
    // entry.
    noteBackupRecord(state, rec(DestinationID::local, Outcome::warning, "Completato, ma", t0));
    EXPECT_FALSE(state.withoutSuccessSince.contains("local"));
    // Each destination has its own entry under its own name, and a cancelled backup opens one just
    // as a skipped or failed one does.
    noteBackupRecord(state, rec(DestinationID::drive, Outcome::cancelled, "Interrotto", t0));
    EXPECT_EQ(state.withoutSuccessSince.at("drive"), t0);
}

TEST(BackupRules, FirstTimeWithoutSuccessIsKeptInTheStateFile) {
    EngineState state;
    // An empty map is not written at all, so the field appears in the file only while some
    // destination is without a success.
    EXPECT_FALSE(StatusStore::encode(state).contains("withoutSuccessSince"));
    state.withoutSuccessSince["server"] = t0;
    const auto back = StatusStore::decodeState(StatusStore::encode(state));
    ASSERT_TRUE(back);
    // The whole state is compared, so the fields left at their defaults must survive the round
    // trip as well.
    EXPECT_EQ(*back, state);
}
