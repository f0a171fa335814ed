/*
 * Checks how the settings record is loaded from and saved to its file, with the COM port index in
 * the first four bytes and the reserved bytes behind it. Each test works on a path in a temporary
 * folder, loads or saves through the jig's data, and compares the bytes on disk. Besides the plain
 * round trip, the tests cover files of the wrong length, a save that fails half-way, and names
 * that lead to a folder, a FIFO, a device or a link.
 */
#include "StackFixture.h"
#include "data/Dat_unit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class SettingsFile : public ::testing::Test {
  protected:
    SettingsFile() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("velmar-settings-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        path = (dir / SettingsFileName).string();
        fs::remove(path);
    }
    ~SettingsFile() override { fs::remove_all(dir); }

    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // before a test loads it. An existing file is cut to the new length.
    void Write(const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so comparing with a full record also fails when
    // the file is missing.
    std::vector<uint8_t> Read() {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    StackFixture stack;
    decltype(stack.jig)& jig = stack.jig;
    fs::path dir;
    std::string path;
};

// The order of a directory listing is not specified; comparing the result directly is sound only
// for a single name.
std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST_F(SettingsFile, NoFileMeansCom1AndCom3IsSavedAsIndexTwo) {
    LoadSettings(jig.Dat, path.c_str());
    EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, 0);
    EXPECT_EQ(ComPortNumber(jig.Dat), 1);

    jig.Dat.SettingsRecord.ComPortIndex = 2;
    SaveSettings(jig.Dat, path.c_str());
    // The whole record is written even when only the index was set: 32 bytes, lowest byte of the
    // index first.
    std::vector<uint8_t> expected(32, 0);
    expected[0] = 2;
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST_F(SettingsFile, ReservedBytesAreWrittenBackUnchanged) {
    std::vector<uint8_t> bytes(32);
    // A pattern of differing values, so that a reserved byte that is lost, zeroed or moved shows
    // up.
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 5);
    bytes[0] = 1;
    bytes[1] = bytes[2] = bytes[3] = 0;
    Write(bytes);
    LoadSettings(jig.Dat, path.c_str());
    EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, 1);
    EXPECT_EQ(ComPortNumber(jig.Dat), 2);
    // With the file gone, the saved bytes can only come from the record in memory.
    fs::remove(path);
    SaveSettings(jig.Dat, path.c_str());
    EXPECT_EQ(Read(), bytes);
}

TEST_F(SettingsFile, ShortAndLongFiles) {
    // Bytes the file lacks count as zero: 01 02 gives the index 0x0201. The index is taken as it
    // stands, without a range check, and the port is index plus one cut to 16 bits: -1 gives 0,
    // and 0x10005 gives 6.
    struct {
        std::vector<uint8_t> file;
        int32_t index;
        uint16_t port;
    } cases[] = {
        {{0x03, 0x00, 0x00, 0x00}, 3, 4},  {{0x07, 0x00, 0x00, 0x00}, 7, 8},
        {{0x01, 0x02}, 0x0201, 0x0202},    {{}, 0, 1},
        {{0xFF, 0xFF, 0xFF, 0xFF}, -1, 0}, {{0x05, 0x00, 0x01, 0x00}, 0x10005, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts from a fresh record, so that no bytes of the row before can stand in for those a
        // short file lacks.
        jig.Dat = TDatUnit{};
        Write(c.file);
        LoadSettings(jig.Dat, path.c_str());
        EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, c.index);
        EXPECT_EQ(ComPortNumber(jig.Dat), c.port);
    }

    // A file longer than 32 bytes: only the first 32 count, and saving cuts it to 32.
    std::vector<uint8_t> longer(40, 0xEE);
    longer[0] = 2;
    longer[1] = longer[2] = longer[3] = 0;
    Write(longer);
    LoadSettings(jig.Dat, path.c_str());
    EXPECT_EQ(jig.Dat.SettingsRecord.ComPortIndex, 2);
    SaveSettings(jig.Dat, path.c_str());
    EXPECT_EQ(Read(), std::vector<uint8_t>(longer.begin(), longer.begin() + 32));
}

TEST_F(SettingsFile, FailuresAreSilent) {
    fs::create_directories(path); // a folder where the file should be: neither read nor written
    // The load neither throws nor reports; the caller gets the default port, just as with no file
    // at all.
    LoadSettings(jig.Dat, path.c_str());
    EXPECT_EQ(ComPortNumber(jig.Dat), 1);
    SaveSettings(jig.Dat, path.c_str());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileWhole) {
    std::vector<uint8_t> old(32, 0xA5);
    old[0] = 3;
    old[1] = old[2] = old[3] = 0;
    Write(old);

    // The disk fills up after 16 bytes of the new file: in a child, so that the limit stays there.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child has its own copy of the jig but shares the folder, so the parent can look at what
    // the failed save left there. It has to leave through _exit: a normal return would run the
    // fixture's destructor and delete the folder.
    if (child == 0) {
        // Beyond the limit the system sends this signal, which would end the child. Ignored, it
        // lets the write fail with an error that SaveSettings has to deal with.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        jig.Dat.SettingsRecord.ComPortIndex = 1;
        SaveSettings(jig.Dat, path.c_str());
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Shows that the child came through the failed save and was not ended by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{SettingsFileName})
        << "the half-written file stays behind";

    // The same save without the limit replaces it.
    LoadSettings(jig.Dat, path.c_str());
    jig.Dat.SettingsRecord.ComPortIndex = 1;
    SaveSettings(jig.Dat, path.c_str());
    // Only the index changes; the 0xA5 bytes come from the load just before and have to survive
    // the save.
    old[0] = 1;
    EXPECT_EQ(Read(), old);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{SettingsFileName});
}

// A FIFO or a device where the file should be would block the open or the read for good, and a
// save must not write through it; the place is left as it is.
TEST_F(SettingsFile, NameThatLeadsToNoRegularFileIsNeitherReadNorWrittenThrough) {
    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"link to a FIFO", [&] { fs::create_symlink(fifo, path); }},
        {"link to a device", [&] { fs::create_symlink("/dev/zero", path); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the link itself, not what it points to, so the FIFO is still there for the next
        // row.
        fs::remove(path);
        c.make();
        const auto before = fs::symlink_status(path).type();
        // A value other than the default, so that port 1 afterwards shows that the load put the
        // index back to 0 and did not just leave the record alone.
        jig.Dat.SettingsRecord.ComPortIndex = 2;
        LoadSettings(jig.Dat, path.c_str());
        EXPECT_EQ(ComPortNumber(jig.Dat), 1);
        jig.Dat.SettingsRecord.ComPortIndex = 2;
        SaveSettings(jig.Dat, path.c_str());
        // symlink_status looks at the name itself, so a link replaced by a regular file would
        // show. The next check does the same for the FIFO behind the link.
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
    }
}

TEST_F(SettingsFile, SaveThroughALinkReplacesItsTargetAndKeepsTheLink) {
    const fs::path target = dir / "kept-elsewhere.dat";
    std::ofstream(target, std::ios::binary) << std::string(32, '\0');
    // Set explicitly, so that the rights do not depend on the umask and differ from what a newly
    // made file would usually get; the save has to carry them over.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(target, path);
    jig.Dat.SettingsRecord.ComPortIndex = 3;
    SaveSettings(jig.Dat, path.c_str());
    EXPECT_TRUE(fs::is_symlink(path));
    std::vector<uint8_t> expected(32, 0);
    expected[0] = 3;
    EXPECT_EQ(Read(), expected);
    EXPECT_EQ(fs::status(target).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link to a file that is not there yet: the file is made where the link says.
    fs::remove(target);
    SaveSettings(jig.Dat, path.c_str());
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Read(), expected);
}

} // namespace
