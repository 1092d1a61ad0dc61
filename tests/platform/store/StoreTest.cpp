/*
 * Tests the save store against real folders: exact round trips, damaged files, kills in mid-flush,
 * delayed flushing, read faults and a second copy on the same folder. StoreFolder gives a test its
 * own directory and captures the log, since the number of log lines is part of what is promised.
 * Most damage tests start from two saved generations, the newer in the main file and the older in
 * the backup, so the loaded values reveal which file was used. The fault tests run the game
 * program itself and then open the folder as the next start would.
 */
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <thread>

#include "platform/core/Log.h"

namespace {
namespace fs = std::filesystem;
using kerb::Log;
using kerb::Store;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Fails the test if the text is not there, so a change of file format cannot turn a damage case
// into one that damages nothing.
void replaceFirst(std::string& text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Compares floats by their bits, because == would call a NaN different from itself and -0 equal to
// 0. Comparing the held types first makes the std::get on b valid.
bool sameBits(const Store::Value& a, const Store::Value& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
    return a == b;
}

// One save generation: every key carries the same number, so a file mixing two flushes shows.
void writeGeneration(Store& s, int g) {
    s.setInt("gen", g);
    for (int n = 1; n <= 6; ++n) s.setInt("Vehicle" + std::to_string(n), g);
    s.setFloat("BusSpeed", static_cast<float>(g) * 0.1f);
    s.setString("GameOver", "gen " + std::to_string(g));
}

// The generation all keys agree on (0 for a fresh store), or -1 when they disagree.
int generationOf(const Store& s) {
    const int g = s.getInt("gen", 0);
    // Repeats the multiplication of writeGeneration, so exact float equality is right here. In a
    // fresh store the defaults 0, 0.0 and "" agree with generation 0.
    bool same = s.getFloat("BusSpeed", 0.0f) == static_cast<float>(g) * 0.1f &&
                s.getString("GameOver", "") == (g == 0 ? "" : "gen " + std::to_string(g));
    for (int n = 1; n <= 6; ++n) same = same && s.getInt("Vehicle" + std::to_string(n), 0) == g;
    return same ? g : -1;
}

// The members are public because the lambdas in the case tables are handed the fixture and use its
// paths from outside the class.
class StoreFolder : public ::testing::Test {
public:
    void SetUp() override {
        // Parameterized tests have a slash in their name, which would create a nested folder. The
        // process id keeps test programs running side by side apart.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir = fs::temp_directory_path() / ("kerb-store-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        Log::setEcho(false);
        Log::clear();
    }
    void TearDown() override {
        fs::remove_all(dir);
        Log::setEcho(true);
    }

    fs::path file() const { return dir / Store::kFileName; }
    fs::path backup() const { return dir / (std::string(Store::kFileName) + ".bak"); }
    fs::path temp() const { return dir / (std::string(Store::kFileName) + ".tmp"); }

    // Leaves generation 2 in the main file and generation 1 in the backup.
    void saveTwoGenerations() {
        // The flush of generation 2 moves the first file to the backup. The log is cleared at the
        // end so that a test counts only the lines of its own open.
        Store s;
        s.open(dir);
        writeGeneration(s, 1);
        s.flush();
        writeGeneration(s, 2);
        s.close();
        Log::clear();
    }

    // The folder must exist, as the directory iterator throws otherwise.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) found.push_back(e.path());
        return found;
    }

    // Reads the file itself, past any open store, to tell saved from merely remembered. -1 means
    // the file does not parse, 0 that the key is absent; a key of another type throws.
    int intOnDisk(std::string_view key) const {
        auto values = Store::parse(readFile(file()));
        if (!values) return -1;
        auto it = values->find(key);
        return it == values->end() ? 0 : std::get<int>(it->second);
    }

    fs::path dir;
};

TEST_F(StoreFolder, ValuesSurviveARestartBitForBit) {
    // Values that a careless text format would lose: the ends of the int range, floats without a
    // short decimal form, a NaN with payload bits, control characters, embedded NULs (hence the
    // explicit lengths) and bytes that are not UTF-8, in keys as well as values.
    const std::vector<std::pair<std::string, Store::Value>> written = {
        {"Level", 7},
        {"lowestInt", INT_MIN},
        {"highestInt", INT_MAX},
        {"tenth", 0.1f},
        {"third", 1.0f / 3.0f},
        {"justAboveOne", std::nextafter(1.0f, 2.0f)},
        {"smallestSubnormal", std::numeric_limits<float>::denorm_min()},
        {"lowestFloat", std::numeric_limits<float>::lowest()},
        {"negativeZero", -0.0f},
        {"infinity", std::numeric_limits<float>::infinity()},
        {"nanWithPayload", std::bit_cast<float>(0xffc01234u)},
        {"quotes", "say \"hi\" \\ / \n\t\x01"},
        {"unicode", "Grüße, 東京 🚗"},
        {"empty", ""},
        {"embeddedNul", std::string("a\0b", 3)},
        {"notUtf8", "\xff\xfe\xc0\x80\xed\xa0\x80"},
        {"clé \"x\"", 1},
        {std::string("\xff"), 2},
        {std::string("\0lead", 5), 3},
    };
    // None of these folders exist yet, so the store has to create the whole chain.
    const fs::path folder = dir / "not" / "there" / "yet";
    {
        Store s;
        s.open(folder);
        for (const auto& [key, value] : written)
            std::visit([&s, &key = key](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int>) s.setInt(key, v);
                else if constexpr (std::is_same_v<T, float>) s.setFloat(key, v);
                else s.setString(key, v);
            }, value);
        s.close();
    }
    Store again;
    again.open(folder);
    std::map<std::string, Store::Value> back;
    again.forEach([&](std::string_view key, const Store::Value& value) { back.emplace(key, value); });
    // Checked before the loop, because back[key] would quietly insert an entry for a missing key.
    ASSERT_EQ(back.size(), written.size());
    for (const auto& [key, value] : written) EXPECT_TRUE(sameBits(back[key], value)) << "key " << key;
    EXPECT_TRUE(Log::captured().empty());
}

TEST_F(StoreFolder, AKillDuringAFlushNeverLeavesAnUnreadableFile) {
    // The fixed seed repeats the same series of delays. They range from 0 to 12 ms so that the
    // kill falls at varying points of start-up and flushing.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> delayUs(0, 12000);
    // Limits the time on a slow machine: the loop ends after 40 rounds or about 5 seconds,
    // whichever comes first.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int rounds = 0, newest = 0;
    for (; rounds < 40 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child writes generations until it is killed. An exception must not escape into
            // the test framework copied by fork, so it ends in _exit, which skips the exit
            // handlers inherited from the parent.
            try {
                Store s;
                s.open(dir);
                // Carries on from the loaded generation, so the numbers grow across rounds and a
                // step back can be noticed.
                for (int g = s.getInt("gen", 0) + 1;; ++g) {
                    writeGeneration(s, g);
                    s.flush();
                }
            } catch (...) {
            }
            ::_exit(3);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ended by itself, for instance with code 3 after an exception, would mean
        // the kill tested nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer died by itself";

        Log::clear();
        Store s;
        s.open(dir);
        const int g = generationOf(s);
        ASSERT_GE(g, 0) << "round " << rounds << " loaded a mix of generations";
        // What an earlier round loaded was already on disk, so a later kill may not bring back
        // anything older.
        EXPECT_GE(g, newest) << "round " << rounds << " went back to an older save";
        newest = std::max(newest, g);
        // A kill is an ordinary event for the store, so even a warning counts as a failure.
        for (const auto& line : Log::captured()) ADD_FAILURE() << "round " << rounds << ": " << line;
        ASSERT_TRUE(setAsideFiles().empty()) << "round " << rounds;
    }
    // Without this the test would pass if the children were killed before saving anything.
    EXPECT_GT(newest, 0) << "the writer never completed a flush in " << rounds << " rounds";
}

struct Corruption {
    const char* name;
    // Changes the text of a good main file in place; the test then writes the result back.
    std::function<void(std::string&)> damage;
    const char* reason;  // as the log line gives it
};

// The texts searched for rely on the main file holding generation 2. The wrong checksum case stays
// valid JSON and differs in one digit. 4294967298 is 2^32 + 2, which would pass for the original 2
// if it were cut to 32 bits, and 1e300 is beyond the largest float, about 3.4e38.
const Corruption kCorruptions[] = {
    {"garbage", [](std::string& t) { t = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16); }, "malformed"},
    {"truncated", [](std::string& t) { t.resize(t.size() / 2); }, "truncated"},
    {"empty", [](std::string& t) { t.clear(); }, "empty"},
    {"bad_checksum", [](std::string& t) { replaceFirst(t, "{\"int\": 2}", "{\"int\": 3}"); }, "bad checksum"},
    {"int_out_of_range", [](std::string& t) { replaceFirst(t, "{\"int\": 2}", "{\"int\": 4294967298}"); }, "malformed"},
    {"float_out_of_range",
     [](std::string& t) {
         // The opening text is 10 characters long, so at is the start of the number, which is
         // replaced up to the closing brace.
         const auto at = t.find("{\"float\": ") + 10;
         t.replace(at, t.find('}', at) - at, "1e300");
     },
     "malformed"},
    {"value_of_another_shape", [](std::string& t) { replaceFirst(t, "{\"int\": 2}", "[2]"); }, "malformed"},
};

class CorruptFile : public StoreFolder, public ::testing::WithParamInterface<Corruption> {};

TEST_P(CorruptFile, IsSetAsideReportedOnceAndTheBackupLoaded) {
    saveTwoGenerations();
    std::string text = readFile(file());
    GetParam().damage(text);
    writeFile(file(), text);

    {
        Store s;
        s.open(dir);
        EXPECT_EQ(generationOf(s), 1);
        // One line in total has to name the reason, the new file name and the use of the backup.
        ASSERT_EQ(Log::captured().size(), 1u);
        const std::string& line = Log::captured()[0];
        EXPECT_NE(line.find(std::string("(") + GetParam().reason + ")"), std::string::npos) << line;
        EXPECT_NE(line.find("set aside as prefs.json.corrupt-"), std::string::npos) << line;
        EXPECT_NE(line.find("backup"), std::string::npos) << line;
        const auto aside = setAsideFiles();
        ASSERT_EQ(aside.size(), 1u);
        // The damaged bytes are kept unchanged, so nothing is lost that could still be recovered
        // by hand.
        EXPECT_EQ(readFile(aside[0]), text);
    }  // the store puts a main file back from the backup
    Log::clear();
    // The second open must find a good main file and so has nothing to report.
    Store s;
    s.open(dir);
    EXPECT_EQ(generationOf(s), 1);
    EXPECT_TRUE(Log::captured().empty());
}

TEST_P(CorruptFile, WithoutABackupStartsFromDefaults) {
    saveTwoGenerations();
    fs::remove(backup());
    std::string text = readFile(file());
    GetParam().damage(text);
    writeFile(file(), text);

    Store s;
    s.open(dir);
    EXPECT_EQ(s.size(), 0u);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("starting from defaults"), std::string::npos) << Log::captured()[0];
    EXPECT_EQ(setAsideFiles().size(), 1u);
}

// GoogleTest accepts only letters, digits and underscores in these names, which is why the case
// names use underscores.
INSTANTIATE_TEST_SUITE_P(Store, CorruptFile, ::testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFolder, BothCopiesUnreadableMeansDefaultsAndOneLine) {
    saveTwoGenerations();
    writeFile(file(), "{\"version\": 1");
    writeFile(backup(), "not json");
    Store s;
    s.open(dir);
    EXPECT_EQ(s.size(), 0u);
    ASSERT_EQ(Log::captured().size(), 1u);
    EXPECT_NE(Log::captured()[0].find("starting from defaults"), std::string::npos) << Log::captured()[0];
    // Both files are set aside, although the log speaks just once.
    EXPECT_EQ(setAsideFiles().size(), 2u);
}

// The folder as a kill at each point of a flush leaves it.
TEST_F(StoreFolder, AnInterruptedFlushLoadsOneWholeGeneration) {
    // A flush writes the temporary file, renames main to backup, then temporary to main. Between
    // the renames there is no main file, the backup holds the old generation and the temporary
    // file the new one; renaming main to temporary reproduces that. If the temporary file is then
    // cut to 10 bytes, generation 1 from the backup is what remains, and that loss is logged.
    const struct {
        const char* when;
        std::function<void(StoreFolder&)> leave;
        int generation;
        size_t logLines;
    } cases[] = {
        {"while writing the temporary file",
         [](StoreFolder& f) {
             std::string text = readFile(f.file());
             writeFile(f.temp(), text.substr(0, text.size() / 3));
         },
         2, 0},
        {"between the two renames",
         [](StoreFolder& f) { fs::rename(f.file(), f.temp()); }, 2, 0},
        {"between the renames, the temporary file lost by the disk",
         [](StoreFolder& f) {
             fs::rename(f.file(), f.temp());
             fs::resize_file(f.temp(), 10);
         },
         1, 1},
    };
    for (const auto& c : cases) {
        // The folder is rebuilt for each case, since opening a store repairs what the previous
        // case left.
        fs::remove_all(dir);
        saveTwoGenerations();
        c.leave(*this);
        Store s;
        s.open(dir);
        EXPECT_EQ(generationOf(s), c.generation) << c.when;
        EXPECT_EQ(Log::captured().size(), c.logLines) << c.when;
        EXPECT_TRUE(setAsideFiles().empty()) << c.when;
        // Opening clears away the leftover temporary file, whether it was used or not.
        EXPECT_FALSE(fs::exists(temp())) << c.when;
        s.close();
        Log::clear();
    }
}

TEST_F(StoreFolder, TickFlushesTheDelayAfterTheFirstUnflushedChange) {
    Store s;
    s.open(dir);
    ASSERT_EQ(s.flushDelay(), 2.0);
    // tick() takes the current time, not a step. The first change is dated 0.0, so the flush is
    // due at 2.0: 1.9 is too early and 2.05 is late enough.
    s.tick(0.0);
    s.setInt("Level", 3);
    s.tick(1.0);
    s.setInt("Level", 4);  // a later change does not push the flush back
    s.tick(1.9);
    EXPECT_FALSE(fs::exists(file()));
    s.tick(2.05);
    EXPECT_FALSE(s.dirty());
    EXPECT_EQ(intOnDisk("Level"), 4);

    // After a quiet spell the delay counts from the new change, not from an old one.
    s.tick(30.0);
    // Dated 30.0 and therefore due at 32.0. At 31.5 the file must still hold the old value.
    s.setInt("Level", 5);
    s.tick(31.5);
    EXPECT_EQ(intOnDisk("Level"), 4);
    s.tick(32.1);
    EXPECT_EQ(intOnDisk("Level"), 5);
}

TEST_F(StoreFolder, RewritingTheStoredValueDoesNotDirty) {
    // A NaN is unequal to itself, so this case holds only if the store compares bits.
    const float nan = std::bit_cast<float>(0x7fc00001u);
    const struct {
        const char* what;
        // first is saved to give a clean starting point; then is the change under test.
        std::function<void(Store&)> first, then;
        bool dirties;
    } cases[] = {
        {"same int", [](Store& s) { s.setInt("k", 3); }, [](Store& s) { s.setInt("k", 3); }, false},
        {"same float", [](Store& s) { s.setFloat("k", 0.5f); }, [](Store& s) { s.setFloat("k", 0.5f); }, false},
        {"same NaN", [=](Store& s) { s.setFloat("k", nan); }, [=](Store& s) { s.setFloat("k", nan); }, false},
        {"same string", [](Store& s) { s.setString("k", "Crash"); }, [](Store& s) { s.setString("k", "Crash"); }, false},
        {"-0 over 0", [](Store& s) { s.setFloat("k", 0.0f); }, [](Store& s) { s.setFloat("k", -0.0f); }, true},
        {"other int", [](Store& s) { s.setInt("k", 3); }, [](Store& s) { s.setInt("k", 4); }, true},
        {"same number, other type", [](Store& s) { s.setInt("k", 3); }, [](Store& s) { s.setFloat("k", 3.0f); }, true},
        {"clearing a full store", [](Store& s) { s.setInt("k", 3); }, [](Store& s) { s.clearMemory(); }, true},
    };
    for (const auto& c : cases) {
        Store s;
        s.open(dir);
        // The cases share one folder, so the k saved by the previous case is loaded by open() and
        // has to go.
        s.clearMemory();
        c.first(s);
        s.flush();
        ASSERT_FALSE(s.dirty()) << c.what;
        c.then(s);
        EXPECT_EQ(s.dirty(), c.dirties) << c.what;
    }
}

TEST_F(StoreFolder, AFreshSaveClearsWhatWasOnDisk) {
    saveTwoGenerations();
    {
        Store s;
        s.open(dir);
        s.clearMemory();
        s.close();
    }
    // The backup may still hold an older generation, but a deliberately emptied main file is valid
    // and must win over it.
    Store s;
    s.open(dir);
    EXPECT_EQ(s.size(), 0u);
}

// The game itself on a prepared save folder holding 888 cash (777 in the backup), with faults
// injected by strace where a case asks for them. The run sets 999 cash and quits; then a store
// opened on the folder as the next start would shows what was kept.
struct FolderCase {
    const char* name;
    // Prepares the folder after the two saves; null leaves it as it is.
    std::function<void(StoreFolder&)> arrange;
    std::string inject;  // strace arguments on the main file; empty for none
    bool saves;          // the run saves (999 reaches the main file) or says it will not
    int cashNextStart;
};

// The expected cash shows which file survived: 999 is the new save, 888 the untouched main file,
// 777 the backup. With when=1 just the first read fails, so a retry succeeds. The directories
// contain another directory, so a plain remove or rename cannot get them out of the way.
const FolderCase kFolderCases[] = {
    {"permission_denied", nullptr, "-e trace=openat -e inject=openat:error=EACCES", false, 888},
    {"io_error_once_is_retried", nullptr, "-e trace=read -e inject=read:error=EIO:when=1", true, 999},
    {"io_error_every_read", nullptr, "-e trace=read -e inject=read:error=EIO", false, 888},
    {"no_descriptors_left", nullptr, "-e trace=openat -e inject=openat:error=EMFILE", false, 888},
    {"fifo_at_the_main_file",
     [](StoreFolder& f) {
         fs::remove(f.file());
         ASSERT_EQ(::mkfifo(f.file().c_str(), 0644), 0);
     },
     "", false, 777},
    {"directory_at_the_backup",
     [](StoreFolder& f) {
         fs::remove(f.backup());
         fs::create_directories(f.backup() / "inside");
     },
     "", true, 999},
    {"directory_at_the_temporary_file", [](StoreFolder& f) { fs::create_directories(f.temp() / "inside"); }, "",
     true, 999},
};

class SaveFolderFault : public StoreFolder, public ::testing::WithParamInterface<FolderCase> {
public:
    void saveCash() {
        Store s;
        s.open(dir);
        s.setInt("TotalEarning", 777);
        s.flush();
        s.setInt("TotalEarning", 888);
        s.close();
    }
    // Runs the game with a script that earns 999 and quits; returns what it printed.
    std::string runGame(const std::string& inject) {
        // Both files lie beside the save folder, not in it, so the game does not meet them there.
        const fs::path script = dir.string() + ".kbs", out = dir.string() + ".out";
        writeFile(script, "pref-set TotalEarning int 999\nquit\n");
        // A run that hangs, as opening a FIFO without a writer can, is ended after 60 seconds and
        // then fails through its exit code.
        std::string cmd = "timeout 60 ";
        // LeakSanitizer cannot run under ptrace: the traced game leaves leak checks to the rest.
        if (!inject.empty()) cmd += "env ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -P " + file().string() + " " + inject + " ";
        cmd += std::string(KERB_BIN_DIR) + "/kerbline --headless --script " + script.string() + " --save-dir " +
               dir.string() + " >" + out.string() + " 2>&1";
        const int rc = std::system(cmd.c_str());
        std::string text = readFile(out);
        fs::remove(script);
        fs::remove(out);
        EXPECT_EQ(rc, 0) << cmd << "\n" << text;
        return text;
    }
};

TEST_P(SaveFolderFault, NeverCostsTheLastSave) {
    const FolderCase& c = GetParam();
    // Tries a real trace instead of looking for the program, so a system that forbids tracing
    // skips the case too.
    if (!c.inject.empty() && std::system("strace -qq -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not available";
    saveCash();
    if (c.arrange) c.arrange(*this);
    const std::string out = runGame(c.inject);
    // Both sides are booleans: the message must be absent when the run saves and present when it
    // does not.
    EXPECT_EQ(out.find("progress will not be saved this session") == std::string::npos, c.saves) << out;

    Store s;
    s.open(dir);
    EXPECT_EQ(s.getInt("TotalEarning", 0), c.cashNextStart);
    // A file that cannot be read is not thereby corrupt, so a fault must not cause it to be moved
    // away.
    EXPECT_TRUE(setAsideFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Store, SaveFolderFault, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreFolder, ASecondGameOnTheFolderPlaysWithoutSaving) {
    Store first;
    first.open(dir);
    first.setInt("TotalEarning", 150);
    // Puts 150 on disk so that the second store has something to read while the first is still
    // open.
    first.flush();
    {
        Store second;
        second.open(dir);
        EXPECT_FALSE(second.saving());
        ASSERT_EQ(Log::captured().size(), 1u);
        EXPECT_NE(Log::captured()[0].find("another copy of the game"), std::string::npos) << Log::captured()[0];
        EXPECT_EQ(second.getInt("TotalEarning", 0), 150);
        second.setInt("TotalEarning", 300);
        // Changes stay in the memory of the second store; neither this flush nor its end may touch
        // the file.
        second.flush();
    }  // the second copy ends after the first has saved more
    first.setInt("TotalEarning", 450);
    first.close();
    // Had the second copy written when it ended, 300 or an older state could have got in the way
    // of 450.
    EXPECT_EQ(intOnDisk("TotalEarning"), 450);

    Store next;
    next.open(dir);  // the folder is free again
    EXPECT_TRUE(next.saving());
    EXPECT_EQ(next.getInt("TotalEarning", 0), 450);
}

// Works without opening a folder, since values live in memory first. A mismatched type is not
// converted: even the int 3 read as a float gives the default 9.
TEST(Store, AKeyReadWithAnotherTypeGivesTheDefault) {
    Store s;
    s.setInt("i", 3);
    s.setFloat("f", 2.5f);
    s.setString("s", "Crash");
    EXPECT_EQ(s.getFloat("i", 9.0f), 9.0f);
    EXPECT_EQ(s.getString("i", "d"), "d");
    EXPECT_EQ(s.getInt("f", 9), 9);
    EXPECT_EQ(s.getString("f", "d"), "d");
    EXPECT_EQ(s.getInt("s", 9), 9);
    EXPECT_EQ(s.getFloat("s", 9.0f), 9.0f);
    EXPECT_EQ(s.getInt("i", 0), 3);  // a mismatched read leaves the value alone
}

}  // namespace
