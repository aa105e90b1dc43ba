// save_test - SAVE and LOAD with real files in a scratch folder, RAMSAVE and RAMLOAD.

#include "fixture.h"
#include "korvel.h"
#include "plain_screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

const char save_adventure[] = R"ADV(
/STX
33 ">"
34 "{INK 7}"
54 "Fichero:"
/MTX
0 "Hola."
1 "Adios."
/LTX
0 "Cueva."
/OBJ
0 0 _ _ 1 "Una lampara"
1 CARRIED _ _ 1 "Una caja"
/PRO 3
> _ _ SAVE MES 0
> _ _ MES 1
/PRO 4
> _ _ LOAD MES 0
> _ _ MES 1
/PRO 5
> _ _ RAMSAVE MES 0
/PRO 6
> _ _ RAMLOAD 1 MES 0
> _ _ MES 1
/PRO 7
> _ _ RAMLOAD 255 MES 0
)ADV";

enum { SAVE_TABLE = 3, LOAD_TABLE = 4, RAMSAVE_TABLE = 5, RAMLOAD1_TABLE = 6, RAMLOAD255_TABLE = 7 };

// Each test runs in a folder of its own, which is the current directory
// while it runs: saved games are named relative to it.
class Save : public CondactScreen {
protected:
    std::string folder;
    std::string previous_dir;

    void SetUp() override {
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous_dir = here;
        std::string base = fixture_path("saves");
        folder = base.substr(0, base.rfind('/'));
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override {
        CondactScreen::TearDown();
        ASSERT_EQ(chdir(previous_dir.c_str()), 0);
    }

    // A recognisable game state: every object position and flag differs.
    void fill_state(int seed) {
        for (int i = 0; i < 256; i++) {
            objpos[i] = byte(i * 7 + seed);
            flag[i] = byte(i * 13 + seed + 1);
        }
    }
    std::vector<uint8_t> state_bytes() {
        std::vector<uint8_t> bytes(512);
        memcpy(bytes.data(), objpos, 256);
        memcpy(bytes.data() + 256, flag, 256);
        return bytes;
    }
    std::vector<std::string> files_here() {
        std::vector<std::string> names;
        DIR *d = opendir(".");
        for (dirent *e; d && (e = readdir(d));) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        if (d) closedir(d);
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Save, WritesTheObjectPositionsThenTheFlagsAndDescribes) {
    play(save_adventure, "partida\n");
    fill_state(3);
    std::vector<uint8_t> expected = state_bytes();
    EXPECT_EQ(run(SAVE_TABLE), 1);  // ends as DESC does
    EXPECT_EQ(must_desc, 1);
    EXPECT_EQ(read_file_bytes("PARTIDA.sav"), expected);
    EXPECT_EQ(files_here(), std::vector<std::string>{"PARTIDA.sav"});  // no temporary file left
    EXPECT_EQ(shown(), "Fichero:\n>PARTIDA\n");
}

TEST_F(Save, FileNameRules) {
    struct row {
        const char *typed;
        const char *file;
    };
    const row rows[] = {
        {"PARTIDA", "PARTIDA.sav"},
        {"abc", "ABC.sav"},               // the editor upper-cases the line
        {"ABCDEFGH", "ABCDEFGH.sav"},
        {"NOMBRELARGO", "NOMBRELA.sav"},  // eight characters at most
        {"UNO.DOS", "UNO.sav"},           // cut at the dot
        {"ABCDEFGH.X", "ABCDEFGH.sav"},
        {"ABCDEFGHI.X", "ABCDEFGH.sav"},  // the cut after eight comes first
        {".OCULTO", ".sav"},
        {"A B", "A B.sav"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.typed);
        for (const std::string &n : files_here()) unlink(n.c_str());
        play(save_adventure, std::string(r.typed) + "\n");
        fill_state(1);
        EXPECT_EQ(run(SAVE_TABLE), 1);
        EXPECT_EQ(files_here(), std::vector<std::string>{r.file});
        EXPECT_EQ(read_file_bytes(r.file).size(), 512u);
    }
}

TEST_F(Save, NameWithASlashIsAFileThatCannotBeOpened) {
    ASSERT_EQ(mkdir("DIR", 0777), 0);
    // A slash anywhere in the typed name counts, also one that the cuts would drop.
    for (const char *typed : {"DIR/X", "DIR/", "A/../B", "../ARRIBA", "LARGONOMBRE/X"}) {
        SCOPED_TRACE(typed);
        for (int table : {SAVE_TABLE, LOAD_TABLE}) {
            play(save_adventure, std::string(typed) + "\n");
            fill_state(2);
            std::vector<uint8_t> before = state_bytes();
            EXPECT_EQ(run(table), 0);  // nothing stopped: the entry and the table went on
            EXPECT_EQ(must_desc, 0);
            EXPECT_EQ(state_bytes(), before);
            EXPECT_EQ(files_here(), std::vector<std::string>{"DIR"});
            EXPECT_EQ(shown(), std::string("Fichero:\n>") + typed + "\nHola.Adios.");
        }
    }
    rmdir("DIR");
}

TEST_F(Save, ReplacesAnEarlierSave) {
    write_file_bytes("VIEJA.sav", std::vector<uint8_t>(512, 0xAA));
    play(save_adventure, "VIEJA\n");
    fill_state(9);
    run(SAVE_TABLE);
    EXPECT_EQ(read_file_bytes("VIEJA.sav"), state_bytes());
    EXPECT_EQ(files_here(), std::vector<std::string>{"VIEJA.sav"});
}

TEST_F(Save, FailedRenameKeepsWhatWasThereAndLetsTheEntryGoOn) {
    // A folder in the target's place cannot be replaced by the saved file.
    ASSERT_EQ(mkdir("OCUPADO.sav", 0777), 0);
    write_file_bytes("OCUPADO.sav/dentro", {1, 2, 3});
    play(save_adventure, "OCUPADO\n");
    fill_state(4);
    EXPECT_EQ(run(SAVE_TABLE), 0);
    EXPECT_EQ(must_desc, 0);
    EXPECT_EQ(shown(), "Fichero:\n>OCUPADO\nHola.Adios.");  // no message, no description
    EXPECT_EQ(files_here(), std::vector<std::string>{"OCUPADO.sav"});  // the temporary file is gone
    EXPECT_EQ(read_file_bytes("OCUPADO.sav/dentro"), (std::vector<uint8_t>{1, 2, 3}));
    unlink("OCUPADO.sav/dentro");
    rmdir("OCUPADO.sav");
}

TEST_F(Save, SavedFileGetsTheUsualPermissions) {
    mode_t mask = umask(022);
    play(save_adventure, "PERMISOS\n");
    run(SAVE_TABLE);
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat("PERMISOS.sav", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Save, SaveOverAFileKeepsItsPermissionBits) {
    mode_t mask = umask(022);
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
        SCOPED_TRACE(mode);
        write_file_bytes("PROPIA.sav", std::vector<uint8_t>(512, 0xAA));
        ASSERT_EQ(chmod("PROPIA.sav", mode), 0);
        play(save_adventure, "PROPIA\n");
        fill_state(3);
        EXPECT_EQ(run(SAVE_TABLE), 1);
        struct stat st;
        ASSERT_EQ(stat("PROPIA.sav", &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(read_file_bytes("PROPIA.sav"), state_bytes());
    }
    umask(mask);
}

// The link stays a link; the file it points to gets the game, through a
// temporary file in that file's own folder.
TEST_F(Save, SaveOverASymbolicLinkWritesTheFileItPointsTo) {
    ASSERT_EQ(mkdir("OTRO", 0777), 0);
    write_file_bytes("OTRO/real.sav", std::vector<uint8_t>(512, 0xAA));
    ASSERT_EQ(symlink("OTRO/real.sav", "ENLACE.sav"), 0);
    ASSERT_EQ(symlink("ENLACE.sav", "DOBLE.sav"), 0);  // a link to the link
    ASSERT_EQ(symlink("OTRO/nueva.sav", "NUEVA.sav"), 0);  // its file does not exist yet
    for (const char *typed : {"ENLACE", "DOBLE", "NUEVA"}) {
        SCOPED_TRACE(typed);
        play(save_adventure, std::string(typed) + "\n");
        fill_state(typed[0]);
        EXPECT_EQ(run(SAVE_TABLE), 1);
        std::string name = std::string(typed) + ".sav";
        struct stat st;
        ASSERT_EQ(lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(read_file_bytes(name), state_bytes());
    }
    EXPECT_EQ(files_here(), (std::vector<std::string>{"DOBLE.sav", "ENLACE.sav", "NUEVA.sav", "OTRO"}));
    ASSERT_EQ(chdir("OTRO"), 0);
    EXPECT_EQ(files_here(), (std::vector<std::string>{"nueva.sav", "real.sav"}));  // no temporary file left
    ASSERT_EQ(chdir(".."), 0);
}

// A FIFO named like a saved game would block open(2) until something wrote
// to it. The writer below comes only after LOAD has given up (or, if LOAD
// waits, after a long grace, so that the test ends either way).
TEST_F(Save, LoadOfAFifoNeitherWaitsNorChangesAnything) {
    ASSERT_EQ(mkfifo("TUBO.sav", 0666), 0);
    std::atomic<bool> load_returned{false}, writer_was_needed{false};
    std::thread writer([&] {
        for (int waited = 0; !load_returned && waited < 10000; waited += 10) usleep(10000);
        if (load_returned) return;
        writer_was_needed = true;
        int fd = open("TUBO.sav", O_WRONLY);  // lets a blocked open(2) go on
        if (fd >= 0) close(fd);
    });
    play(save_adventure, "TUBO\n");
    fill_state(6);
    std::vector<uint8_t> before = state_bytes();
    int result = run(LOAD_TABLE);
    load_returned = true;
    writer.join();
    EXPECT_FALSE(writer_was_needed) << "LOAD waited for a writer of the FIFO";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state_bytes(), before);
    EXPECT_EQ(shown(), "Fichero:\n>TUBO\nHola.Adios.");
    unlink("TUBO.sav");
}

TEST_F(Save, LoadBringsBackTheSavedStateAndDescribes) {
    play(save_adventure, "GUARDADA\nguardada\n");
    fill_state(5);
    std::vector<uint8_t> saved_state = state_bytes();
    run(SAVE_TABLE);
    fill_state(77);
    must_desc = 0;
    EXPECT_EQ(run(LOAD_TABLE), 1);
    EXPECT_EQ(state_bytes(), saved_state);
    EXPECT_EQ(must_desc, 1);
    EXPECT_EQ(shown(), "Fichero:\n>GUARDADA\nFichero:\n>GUARDADA\n");
}

TEST_F(Save, LoadOfAFileThatIsNotExactly512BytesChangesNothing) {
    struct row {
        const char *what;
        int size;  // -1: no such file, -2: a folder
    };
    const row rows[] = {{"missing", -1}, {"empty", 0}, {"short", 100}, {"one short", 511},
                        {"one long", 513}, {"long", 4096}, {"folder", -2}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        for (const std::string &n : files_here()) unlink(n.c_str());
        rmdir("MALA.sav");
        if (r.size >= 0) write_file_bytes("MALA.sav", std::vector<uint8_t>(size_t(r.size), 0x55));
        if (r.size == -2) {
            ASSERT_EQ(mkdir("MALA.sav", 0777), 0);
        }
        play(save_adventure, "MALA\n");
        fill_state(6);
        std::vector<uint8_t> before = state_bytes();
        EXPECT_EQ(run(LOAD_TABLE), 0);
        EXPECT_EQ(state_bytes(), before);
        EXPECT_EQ(must_desc, 0);
        EXPECT_EQ(shown(), "Fichero:\n>MALA\nHola.Adios.");  // only the prompt; the entry goes on
    }
    rmdir("MALA.sav");
}

TEST_F(Save, RamloadBeforeAnyRamsaveFailsLikeACondition) {
    play(save_adventure);
    fill_state(1);
    std::vector<uint8_t> before = state_bytes();
    EXPECT_EQ(run(RAMLOAD1_TABLE), 0);
    EXPECT_EQ(state_bytes(), before);
    EXPECT_EQ(shown(), "Adios.");  // the entry ended, the next one ran
}

TEST_F(Save, Ramload1RestoresFlags0And1AndEveryObject) {
    play(save_adventure);
    fill_state(1);
    std::vector<uint8_t> kept = state_bytes();
    EXPECT_EQ(run(RAMSAVE_TABLE), 0);
    EXPECT_EQ(saved, 1);
    fill_state(50);
    std::vector<uint8_t> changed = state_bytes();
    EXPECT_EQ(run(RAMLOAD1_TABLE), 0);
    for (int i = 0; i < 256; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(objpos[i], kept[i]);
        EXPECT_EQ(flag[i], i <= 1 ? kept[256 + i] : changed[256 + i]);
    }
    EXPECT_EQ(must_desc, 0);
    EXPECT_EQ(shown(), "Hola.Hola.Adios.");  // nothing of its own; the entry goes on
}

TEST_F(Save, RamloadStillHasTheCopyAfterARestart) {
    play(save_adventure);
    fill_state(8);
    std::vector<uint8_t> kept = state_bytes();
    run(RAMSAVE_TABLE);
    start_game();  // as END does when the player plays again
    EXPECT_NE(state_bytes(), kept);
    run(RAMLOAD255_TABLE);
    EXPECT_EQ(state_bytes(), kept);
}

}  // namespace
