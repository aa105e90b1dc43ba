// load_test - the snapshot loader's formats and refusals, and the database tables built from the image.

#include "builder.h"
#include "fixture.h"
#include "korvel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> bytes;

// A small database that uses every table the loader builds.
const char *const base_source = R"(
/CTL
ink 2
paper 5
colour 0x16
charset 1
/VOC
NORTE 1 verb
SUR 2 verb
COGER 20 verb
LLAVE 50 noun
CAJA 51 noun
ROJO 60 adjective
/ABB
0 "el "
1 "la "
/STX
0 "Est{164}oscuro."
1 "Ves:"
/MTX
0 "Hola."
1 "Adios."
/LTX
0 "Inicio."
1 "Sala."
2 "Pasillo."
/CON
1 NORTE 2
2 SUR 1
/OBJ
0 1 LLAVE ROJO 3 "una llave roja"
1 CARRIED CAJA _ 5 container "una caja"
/PRO 0
> COGER LLAVE
    GET 0
    DONE
/PRO 1
> _ _
    DESC
)";

// These four strings are what the loader prints, so they end in a newline; load_message returns
// the same texts without it. A changed wording has to be changed both here and in LoadMessages.
const std::string format_message =
    "Formato de fichero no reconocido.\nDebe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW\n";
const std::string not_48k_message = "Solo se admiten snapshots Z80 de 48K.\n";
const std::string not_paws_message = "No parece una aventura tipo PAWS\n";
const std::string cannot_open_message = "Error al abrir fichero\n";

// ok holds the loader's result, 1 for a load and 0 for a refusal. out holds the captured standard
// output, which the tests expect to be empty after a good load and to be exactly one message after
// a refusal.
struct load_outcome {
    int ok;
    std::string out;
};

// Loads through korvel's loader, as main does, and keeps what it printed.
load_outcome load(const std::string &path) {
    testing::internal::CaptureStdout();
    int ok = load_snapshot(path.c_str());
    // Output still waiting in the C library's buffer has to reach the redirected stream before the
    // capture ends, or a message could be missing from the result.
    fflush(stdout);
    return {ok, testing::internal::GetCapturedStdout()};
}

// sizeof gives the full 65536 bytes because zxmem is an array; with a pointer it would give the
// pointer's size. The result is a copy, so a later load doesn't change it.
bytes image_now() { return bytes(zxmem, zxmem + sizeof zxmem); }

// The addresses the loader writes for every format but RAW (which ends at 0xFFFE).
bytes from_5c00(const bytes &image) { return bytes(image.begin() + 0x5C00, image.begin() + 0xFFFF); }

// A table entry as something comparable: an image address, or the filler's name.
std::string where(const byte *p) {
    // The fillers are recognised by address before the range test, so an unused entry shows up by
    // name. An entry inside the image becomes a decimal offset, for example 37632 for zxmem +
    // 0x9300, and "outside" marks a pointer that belongs to neither.
    if (p == empty_text) return "empty_text";
    if (p == empty_exits) return "empty_exits";
    if (p == empty_process) return "empty_process";
    if (p >= zxmem && p < zxmem + sizeof zxmem) return std::to_string(p - zxmem);
    return "outside";
}

// Everything load_zxmem builds, in one string, so that two loads can be compared.
std::string tables_now() {
    std::string s;
    s += "counts " + std::to_string(n_obj) + " " + std::to_string(n_loc) + " " + std::to_string(n_mess) + " " +
         std::to_string(n_sysmess) + " " + std::to_string(n_pro) + " " + std::to_string(n_charsets) + "\n";
    // All 256 entries of each list go into the string, not just those below the counts, so a stale
    // pointer beyond a count also makes two loads differ.
    const byte *const *lists[] = {objname, locdesc, mess, sysmess, locexits, pro, abbindex};
    for (const byte *const *list : lists) {
        for (int i = 0; i < 256; i++) s += where(list[i]) + " ";
        s += "\n";
    }
    for (int i = 0; i < 256; i++)
        s += std::to_string(objinitpos[i]) + "," + std::to_string(objwords[i].noun) + "," +
             std::to_string(objwords[i].adj) + "," + std::to_string(objweight[i]) + " ";
    s += "\nvoc " + where(voc) + " abb " + where(abbtable) + " chr " + where(charsets) + " base " +
         where(pro_base) + "\n";
    s += "colours " + std::to_string(grf_ink) + " " + std::to_string(grf_paper) + " " + std::to_string(grf_defink) +
         " " + std::to_string(grf_defpaper) + " " + std::to_string(grf_charno) + "\n";
    return s;
}

// Stores the low byte first, as the Z80 does: 16385, which is 0x4001, becomes 01 40. Bits above
// the sixteenth are dropped, and the two bytes must already exist because the vector isn't grown
// here.
void put_word(bytes &b, size_t at, unsigned value) {
    b[at] = (uint8_t)(value & 0xFF);
    b[at + 1] = (uint8_t)(value >> 8);
}

// A version-2.0+ Z80 file taken apart: main header, additional header, blocks.
struct z80_parts {
    bytes main_header;
    bytes extra_header;
    // In a 48K file page 8 holds 0x4000, page 4 holds 0x8000 and page 5 holds 0xC000. The data is
    // kept as it stands in the file, still compressed, and its length isn't stored apart because
    // join_z80 takes it from the vector's size.
    struct block {
        int page;
        bytes data;
    };
    std::vector<block> blocks;
};

// The main header takes bytes 0 to 29, the word at 30 gives the additional header's length, and
// that header starts at 32. The lengths read here are used as they stand, so this takes a
// well-formed version 2.0+ file; damage is done afterwards, on the parts.
z80_parts split_z80(const bytes &file) {
    z80_parts parts;
    parts.main_header.assign(file.begin(), file.begin() + 30);
    size_t extra = file[30] | file[31] << 8;
    parts.extra_header.assign(file.begin() + 32, file.begin() + 32 + extra);
    // A block starts with three bytes, two for the length and one for the page, so the loop stops
    // once fewer than three are left. With an additional header of 23 bytes, for example, the
    // first block would start at 55.
    for (size_t at = 32 + extra; at + 3 <= file.size();) {
        size_t length = file[at] | file[at + 1] << 8;
        parts.blocks.push_back({file[at + 2], bytes(file.begin() + at + 3, file.begin() + at + 3 + length)});
        at += 3 + length;
    }
    return parts;
}

// The file bytes again; `stated` overrides the additional header's stated length.
bytes join_z80(const z80_parts &parts) {
    bytes file = parts.main_header;
    // Makes room for the length word at 30 and 31, which main_header doesn't contain. The word is
    // derived from extra_header's size, so a test that resizes that header gets a file whose
    // stated length agrees with it.
    file.resize(32);
    put_word(file, 30, (unsigned)parts.extra_header.size());
    file.insert(file.end(), parts.extra_header.begin(), parts.extra_header.end());
    for (const z80_parts::block &b : parts.blocks) {
        size_t at = file.size();
        file.resize(at + 3);
        put_word(file, at, (unsigned)b.data.size());
        file[at + 2] = (uint8_t)b.page;
        file.insert(file.end(), b.data.begin(), b.data.end());
    }
    return file;
}

// Returns a reference into parts, so callers damage a block in place; it is valid until the block
// list changes. If the page is absent the test is marked as failed and the first block stands in,
// which needs a list that isn't empty.
z80_parts::block &block_of_page(z80_parts &parts, int page) {
    for (z80_parts::block &b : parts.blocks)
        if (b.page == page) return b;
    ADD_FAILURE() << "the builder's Z80 file has no page " << page;
    return parts.blocks.front();
}

// Writes bytes to a fresh file and loads it.
load_outcome load_bytes(const bytes &file, const std::string &name = "damaged.z80") {
    std::string path = fixture_path(name);
    write_file_bytes(path, file);
    return load(path);
}

// The builder's image bytes of one 16 KB page.
bytes page_bytes(const bytes &image, unsigned address) {
    // With address 0xC000 the end falls exactly on the end of a 65536-byte image, so that is the
    // highest address that may be passed.
    return bytes(image.begin() + address, image.begin() + address + 16384);
}

// The result has no block header and no end marker, which is why the damage rows can append
// further runs straight behind it.
bytes compress(const bytes &data) { return z80_compress(data.data(), data.size()); }

}  // namespace

// ---------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------

TEST(LoadFormats, OneDatabaseInAllFiveFormsGivesTheSameImageAndTables) {
    bytes built = build_image(base_source);
    ASSERT_EQ(built.size(), 65536u);

    struct form {
        const char *extension;
        bool z80_145;
    };
    // The .z80 extension appears twice because the flag picks the file version: false gives
    // separate page blocks, true the single compressed stream of version 1.45.
    const form forms[] = {{".sp", false}, {".sna", false}, {".raw", false}, {".z80", false}, {".z80", true}};
    std::string first_tables;
    for (const form &f : forms) {
        SCOPED_TRACE(std::string(f.extension) + (f.z80_145 ? " (1.45)" : ""));
        std::string path = build_snapshot_file(base_source, f.extension, f.z80_145);
        ASSERT_FALSE(path.empty());
        load_outcome r = load(path);
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(from_5c00(image_now()), from_5c00(built));
        // The first form's tables become the reference for the other four. tables_now never
        // returns an empty string, so an empty first_tables can only mean that no form has been
        // loaded yet.
        if (first_tables.empty()) first_tables = tables_now();
        else EXPECT_EQ(tables_now(), first_tables);
    }
}

TEST(LoadFormats, Z80FormsCarryTheWholeRamAndRawStartsAtZero) {
    bytes built = build_image(base_source);
    ASSERT_EQ(built.size(), 65536u);
    // Z80 carries 0x4000..0xFFFF; what lies below stays 0.
    for (bool z80_145 : {false, true}) {
        ASSERT_EQ(load(build_snapshot_file(base_source, ".z80", z80_145)).ok, 1);
        bytes expected = built;
        // The built image may hold bytes below 0x4000, but a Z80 file has no place for them. They
        // are cleared in the expected copy so that all 65536 bytes can be compared, including the
        // low part that the loader must leave at zero.
        std::fill(expected.begin(), expected.begin() + 0x4000, 0);
        EXPECT_EQ(image_now(), expected) << "z80_145 " << z80_145;
    }
    // RAW: 65535 bytes from address 0; address 0xFFFF stays 0.
    std::string raw = build_snapshot_file(base_source, ".raw");
    bytes file = read_file_bytes(raw);
    file[0x1234] = 0xAB;  // a byte below 0x4000 that only RAW carries
    write_file_bytes(raw, file);
    ASSERT_EQ(load(raw).ok, 1);
    EXPECT_EQ(zxmem[0x1234], 0xAB);
    EXPECT_EQ(zxmem[0xFFFF], 0);
}

TEST(LoadFormats, ChosenBySizeWhateverTheName) {
    struct row {
        const char *built_as;
        const char *named;
    };
    // The name in each row claims a format other than that of the bytes, or none at all, so a
    // loader that went by the extension would fail here.
    const row rows[] = {
        {".sp", "game.z80"}, {".sna", "game.sp"}, {".raw", "game.sna"}, {".z80", "game.raw"}, {".sna", "game"},
    };
    bytes built = build_image(base_source);
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.built_as) + " named " + r.named);
        bytes file = read_file_bytes(build_snapshot_file(base_source, r.built_as));
        load_outcome o = load_bytes(file, r.named);
        EXPECT_EQ(o.ok, 1);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(from_5c00(image_now()), from_5c00(built));
    }
}

TEST(LoadFormats, A65536ByteDumpIsTakenAsZ80) {
    bytes dump = build_image(base_source);
    ASSERT_EQ(dump.size(), 65536u);
    // As RAW this image would load; read as a Z80 file its bytes make no sense.
    load_outcome o = load_bytes(dump, "dump.raw");
    EXPECT_EQ(o.ok, 0);
    EXPECT_EQ(o.out, format_message);
}

TEST(LoadFormats, SnapconvMadeZ80AndSnaLoadTheSameImage) {
    // The shell's exit status tells whether the tool is on the path. Without it the test is
    // skipped rather than failed, since only this cross-check depends on it.
    if (system("command -v snapconv >/dev/null 2>&1") != 0) GTEST_SKIP() << "snapconv (fuse-emulator-utils) missing";
    bytes built = build_image(base_source);
    struct row {
        const char *from;
        const char *to;
    };
    // The builder's SNA through an independent Z80 writer, and its Z80 through an independent reader.
    const row rows[] = {{".sna", "converted.z80"}, {".z80", "converted.sna"}};
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
        std::string in = build_snapshot_file(base_source, r.from);
        std::string out = fixture_path(r.to);
        // The single quotes keep a fixture path with spaces in one piece. The tool's own output is
        // thrown away, so the exit status checked next is the sole sign of a failed conversion.
        std::string command = "snapconv '" + in + "' '" + out + "' >/dev/null 2>&1";
        ASSERT_EQ(system(command.c_str()), 0) << command;
        load_outcome o = load(out);
        ASSERT_EQ(o.ok, 1) << o.out;
        EXPECT_EQ(from_5c00(image_now()), from_5c00(built));
    }
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------

TEST(LoadNames, TheNameIsTriedWithEachExtensionInUpperCase) {
    struct row {
        const char *file_name;
        const char *started_with;
        int loads;
    };
    // The extension is added to the whole name, not put in place of an old one, so "game.z80"
    // finds "game.z80.SNA". Nothing is stripped either, so "game.SP.SP" doesn't find "game.SP".
    // The rows with lower or mixed case expect a failure, which holds on a file system that tells
    // upper from lower case.
    const row rows[] = {
        {"game.SP", "game", 1},      {"game.SNA", "game", 1},     {"game.Z80", "game", 1},
        {"game", "game", 1},         {"game.z80.SNA", "game.z80", 1},
        {"game.sp", "game", 0},      {"game.Sna", "game", 0},     {"game.SP", "game.SP.SP", 0},
    };
    // The same SNA bytes are written under all the names, including .SP and .Z80, which works
    // because the format is chosen by size.
    bytes file = read_file_bytes(build_snapshot_file(base_source, ".sna"));
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.file_name) + " started as " + r.started_with);
        // The rows that expect a failure need a folder without the files of earlier rows: a
        // "game.SNA" left over there would make "game" load.
        std::string path = fixture_path(r.file_name);
        write_file_bytes(path, file);
        // Cuts the file name off the end and keeps the slash, so the name the player would type
        // can be put behind the same folder.
        std::string folder = path.substr(0, path.size() - strlen(r.file_name));
        load_outcome o = load(folder + r.started_with);
        EXPECT_EQ(o.ok, r.loads);
        EXPECT_EQ(o.out, r.loads ? "" : cannot_open_message);
    }
}

TEST(LoadNames, AnyLengthOfNameIsHandled) {
    std::string path = build_snapshot_file(base_source, ".sna");
    // Longer than any fixed buffer the loader might keep, existing and not.
    std::string long_missing(5000, 'x');
    EXPECT_EQ(load(long_missing).out, cannot_open_message);
    // 200 characters stay below the usual limit of 255 for one path component, so the file can be
    // created; the excess length has to come from the folder part.
    std::string tail = std::string(200, 'a');
    std::string nested = fixture_path(tail);
    write_file_bytes(nested, read_file_bytes(path));
    // ./ repeated keeps the same file under a name of more than 255 characters.
    std::string dots = nested.substr(0, nested.rfind('/') + 1);
    for (int i = 0; i < 40; i++) dots += "./";
    dots += tail;
    // The repeated ./ adds 80 characters and the name 200, so the check holds once the folder,
    // with its slash, is longer than 20. It guards against a short fixture folder making the test
    // prove less than it says.
    ASSERT_GT(dots.size(), 300u);
    EXPECT_EQ(load(dots).ok, 1);
}

// ---------------------------------------------------------------------------
// Z80 refusals: a valid file, one field damaged
// ---------------------------------------------------------------------------

TEST(LoadZ80, PageOrderDoesNotMatter) {
    bytes built = build_image(base_source);
    z80_parts parts = split_z80(read_file_bytes(build_snapshot_file(base_source, ".z80")));
    ASSERT_EQ(parts.blocks.size(), 3u);
    // Each of the three pages comes first in one of these orders and last in another, so the
    // loader has to place a block by its page number and not by its position.
    const std::vector<int> orders[] = {{8, 4, 5}, {4, 5, 8}, {5, 8, 4}};
    for (const std::vector<int> &order : orders) {
        z80_parts reordered = parts;
        reordered.blocks.clear();
        for (int page : order) reordered.blocks.push_back(block_of_page(parts, page));
        load_outcome o = load_bytes(join_z80(reordered));
        EXPECT_EQ(o.ok, 1) << order[0] << order[1] << order[2];
        EXPECT_EQ(from_5c00(image_now()), from_5c00(built));
    }
}

TEST(LoadZ80, DamagedFieldsAreRefused) {
    bytes built = build_image(base_source);
    bytes valid = read_file_bytes(build_snapshot_file(base_source, ".z80"));
    bytes valid_145 = read_file_bytes(build_snapshot_file(base_source, ".z80", true));
    struct row {
        const char *what;
        // The file is built when the row is run and not when the table is set up, so a failed
        // assertion inside it is reported under that row's trace.
        std::function<bytes()> make;
        const std::string *message;  // nullptr: loads
    };
    auto with_parts = [&](std::function<void(z80_parts &)> damage) {
        // damage is captured by value because the parameter is gone once with_parts returns. valid
        // is captured by reference, which works because it outlives the table; split_z80 makes a
        // new copy for each row, so no damage carries over.
        return [&valid, damage]() {
            z80_parts p = split_z80(valid);
            damage(p);
            return join_z80(p);
        };
    };
    auto page_data = [&built](unsigned address) { return page_bytes(built, address); };
    const row rows[] = {
        {"the valid file", [&] { return valid; }, nullptr},
        {"page 4 twice", with_parts([](z80_parts &p) { block_of_page(p, 8).page = 4; }), &format_message},
        {"page 0", with_parts([](z80_parts &p) { block_of_page(p, 8).page = 0; }), &format_message},
        {"page 3", with_parts([](z80_parts &p) { block_of_page(p, 5).page = 3; }), &format_message},
        {"length 0xFFFF (an uncompressed page)",
         [&] {
             z80_parts p = split_z80(valid);
             bytes file = join_z80(p);
             // The first block follows the additional header.
             put_word(file, 32 + p.extra_header.size(), 0xFFFF);
             return file;
         },
         &format_message},
        {"length 16385", with_parts([&](z80_parts &p) {
             bytes &d = block_of_page(p, 4).data;
             d = page_data(0x8000);
             // The page's 16384 bytes plus this one make a block of 16385, one more than a page
             // can hold.
             d.push_back(0);
         }),
         &format_message},
        {"uncompressed 16384 bytes without ED ED", with_parts([&](z80_parts &p) {
             bytes data = page_data(0x8000);
             bool has_ed_pair = false;
             // ED ED is what starts a run, so plain bytes without that pair decode to themselves
             // and a block of exactly 16384 of them is valid. The bound i + 1 keeps the look at
             // the next byte inside the vector.
             for (size_t i = 0; i + 1 < data.size(); i++) has_ed_pair |= data[i] == 0xED && data[i + 1] == 0xED;
             ASSERT_FALSE(has_ed_pair);
             block_of_page(p, 4).data = data;
         }),
         nullptr},
        {"run ED ED 00 b", with_parts([&](z80_parts &p) {
             // A run of length zero adds nothing, and a complete valid page follows it. A decoder
             // that let it pass would therefore fill the page correctly, so the refusal can only
             // come from the zero count.
             bytes d = {0xED, 0xED, 0x00, 0x55};
             bytes rest = compress(page_data(0x8000));
             d.insert(d.end(), rest.begin(), rest.end());
             block_of_page(p, 4).data = d;
         }),
         &format_message},
        {"run that fills the page exactly", with_parts([&](z80_parts &p) {
             bytes page = page_data(0xC000);
             ASSERT_EQ(page.back(), 0);
             // The first 16374 bytes are compressed as usual and the run adds ten zeros: 16374 +
             // 10 = 16384. Since this row must load and match the built image, the page's last ten
             // bytes have to be zeros there too.
             bytes d = compress(bytes(page.begin(), page.end() - 10));
             bytes run = {0xED, 0xED, 10, 0};
             d.insert(d.end(), run.begin(), run.end());
             block_of_page(p, 5).data = d;
         }),
         nullptr},
        {"run one byte past the page", with_parts([&](z80_parts &p) {
             bytes page = page_data(0xC000);
             bytes d = compress(bytes(page.begin(), page.end() - 10));
             // Here 16374 + 11 = 16385. Page 5 is the top of the image, so the extra byte would
             // belong at 0x10000, beyond the end of zxmem.
             bytes run = {0xED, 0xED, 11, 0};
             d.insert(d.end(), run.begin(), run.end());
             block_of_page(p, 5).data = d;
         }),
         &format_message},
        {"block data that ends before its page is full", with_parts([&](z80_parts &p) {
             bytes page = page_data(0xC000);
             // Leaves out the last byte, so the block decodes cleanly to 16383 bytes and is one
             // short of a page.
             block_of_page(p, 5).data = compress(bytes(page.begin(), page.end() - 1));
         }),
         &format_message},
        {"a run cut off by the block's end", with_parts([&](z80_parts &p) {
             bytes page = page_data(0xC000);
             bytes d = compress(bytes(page.begin(), page.end() - 10));
             // A run takes four bytes: ED ED, the count and the value. The value is missing here,
             // so the block ends where the decoder still needs a byte.
             bytes half_run = {0xED, 0xED, 10};
             d.insert(d.end(), half_run.begin(), half_run.end());
             block_of_page(p, 5).data = d;
         }),
         &format_message},
        {"file cut inside the last block",
         [&] {
             bytes file = valid;
             file.resize(file.size() - 5);
             return file;
         },
         &format_message},
        {"file cut inside a block header",
         [&] {
             z80_parts p = split_z80(valid);
             bytes file = join_z80(p);
             // The three pages before these two bytes are complete, so the file is refused for its
             // tail alone: a block header needs three bytes.
             file.push_back(0x10);
             file.push_back(0x00);  // a length, but no page byte
             return file;
         },
         &format_message},
        {"no block at all", with_parts([](z80_parts &p) { p.blocks.clear(); }), &format_message},
        {"additional header of 127 bytes", with_parts([](z80_parts &p) { p.extra_header.resize(127, 0); }),
         nullptr},
        {"additional header of 128 bytes", with_parts([](z80_parts &p) { p.extra_header.resize(128, 0); }),
         &format_message},
        {"byte 36 = 0xFF", with_parts([](z80_parts &p) { p.extra_header[4] = 0xFF; }), &not_48k_message},
        {"byte 36 = 0xFF, hardware mode 3", with_parts([](z80_parts &p) {
             // extra_header starts at file byte 32, so index 4 is byte 36 and index 2 is byte 34,
             // the hardware mode. The pages are still the 48K set, and the expected text is the
             // one about 48K.
             p.extra_header[4] = 0xFF;
             p.extra_header[2] = 3;
         }),
         &not_48k_message},
        {"hardware mode 1 (Interface 1), byte 36 = 0", with_parts([](z80_parts &p) { p.extra_header[2] = 1; }),
         nullptr},
        {"128K snapshot: hardware mode 3, pages 3, 7, 8", with_parts([](z80_parts &p) {
             // The pages are renumbered by position, whatever they were before. Although the
             // header now names another machine, the expected text is the general format message;
             // in this table the 48K text belongs to the two rows that set byte 36 to 0xFF.
             p.extra_header[2] = 3;
             p.blocks[0].page = 3;
             p.blocks[1].page = 7;
             p.blocks[2].page = 8;
         }),
         &format_message},
        {"version 1.45, compressed", [&] { return valid_145; }, nullptr},
        {"version 1.45, stored uncompressed",
         [&] {
             bytes file(valid_145.begin(), valid_145.begin() + 30);
             file[12] &= (uint8_t)~0x20;  // the header's own "compressed" bit, for honesty
             // The 30-byte header and 49152 plain bytes make 49182, which is neither the size of
             // an SNA file (49179) nor that of an SP file (49190). The file is therefore read as
             // Z80 and refused there.
             file.insert(file.end(), built.begin() + 0x4000, built.end());
             return file;
         },
         &format_message},
        {"version 1.45, cut in half",
         [&] { return bytes(valid_145.begin(), valid_145.begin() + valid_145.size() / 2); }, &format_message},
        {"version 1.45, run ED ED 00 b",
         [&] {
             bytes file(valid_145.begin(), valid_145.begin() + 30);
             bytes bad = {0xED, 0xED, 0x00, 0x00};
             file.insert(file.end(), bad.begin(), bad.end());
             // Version 1.45 has no additional header, so its data starts at byte 30. The
             // zero-length run goes in front of the original stream, which is otherwise intact.
             file.insert(file.end(), valid_145.begin() + 30, valid_145.end());
             return file;
         },
         &format_message},
        {"shorter than a Z80 header", [&] { return bytes(valid.begin(), valid.begin() + 20); }, &format_message},
        {"empty file", [] { return bytes(); }, &format_message},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        bytes file = r.make();
        // A fatal assertion inside a damage function ends just that function, and the file would
        // still be joined and loaded. Stopping here avoids judging the loader by a file that
        // wasn't made as intended.
        if (testing::Test::HasFatalFailure()) return;
        load_outcome o = load_bytes(file);
        if (r.message) {
            EXPECT_EQ(o.ok, 0);
            EXPECT_EQ(o.out, *r.message);
        } else {
            EXPECT_EQ(o.ok, 1);
            EXPECT_EQ(o.out, "");
            EXPECT_EQ(from_5c00(image_now()), from_5c00(built));
        }
    }
}

// ---------------------------------------------------------------------------
// The signature
// ---------------------------------------------------------------------------

TEST(LoadSignature, AnImageWithoutTheSignatureIsNotPaws) {
    struct row {
        const char *extension;
        size_t signature_offset;  // where 0x9437 lies in the file
    };
    // SNA has a 27-byte header and SP a 38-byte one, both followed by memory from 0x4000, so
    // 0x9437 lies 0x5437 bytes behind the header: at 21586 in the SNA file and 21597 in the SP
    // file. RAW starts at address 0, so there the offset is the address.
    const row rows[] = {
        {".sna", 27 + 0x9437 - 0x4000}, {".sp", 38 + 0x9437 - 0x4000}, {".raw", 0x9437}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.extension);
        std::string path = build_snapshot_file(base_source, r.extension);
        bytes file = read_file_bytes(path);
        // Confirms that the offset really hits the signature, whose valid value is 16, before it
        // is overwritten. If the builder's layout moved, the test would stop here instead of
        // changing some other byte.
        ASSERT_EQ(file[r.signature_offset], 16);
        for (int value : {0, 15, 17, 0xFF}) {
            file[r.signature_offset] = (uint8_t)value;
            load_outcome o = load_bytes(file, std::string("game") + r.extension);
            EXPECT_EQ(o.ok, 0) << value;
            EXPECT_EQ(o.out, not_paws_message) << value;
        }
    }
    // In a Z80 file the byte is compressed: write it through the image instead.
    std::string source = std::string(base_source) + "\n/RAW\n0x9437 0x00\n";
    load_outcome o = load(build_snapshot_file(source, ".z80"));
    EXPECT_EQ(o.out, not_paws_message);
}

TEST(LoadSignature, ALoadStartsFromAnEmptyDatabase) {
    // A big adventure first, then a refused one: nothing of the first remains.
    ASSERT_EQ(load(build_snapshot_file(base_source, ".sna")).ok, 1);
    // These two are set by hand because loading alone might leave them at zero, and then the
    // checks at the end would prove nothing.
    flag[100] = 9;
    objpos[3] = 7;
    // The file doesn't exist, so the load fails before there is any data; the checks below
    // therefore require the old database to be cleared even when the open fails.
    load_outcome o = load(fixture_path("missing"));
    EXPECT_EQ(o.out, cannot_open_message);
    for (int i = 0; i < 65536; i++)
        if (zxmem[i] != 0) FAIL() << "image byte " << i << " left from the earlier load";
    EXPECT_EQ(n_obj + n_loc + n_mess + n_sysmess + n_pro + n_charsets, 0);
    for (int i = 0; i < 256; i++) {
        EXPECT_EQ(objname[i], empty_text);
        EXPECT_EQ(mess[i], empty_text);
        EXPECT_EQ(locexits[i], empty_exits);
        EXPECT_EQ(pro[i], empty_process);
        // Joined by OR, the four values give 0 only if all four are 0, so one check covers them.
        EXPECT_EQ(objinitpos[i] | objweight[i] | objwords[i].noun | objwords[i].adj, 0);
    }
    EXPECT_EQ(flag[100], 0);
    EXPECT_EQ(objpos[3], 0);
}

TEST(LoadMessages, EveryFailureHasItsText) {
    EXPECT_STREQ(load_message(LOAD_CANNOT_OPEN), "Error al abrir fichero");
    EXPECT_STREQ(load_message(LOAD_BAD_FORMAT),
                 "Formato de fichero no reconocido.\nDebe ser un fichero Z80 (v1.45 o v2.0+), SNA, SP o RAW");
    EXPECT_STREQ(load_message(LOAD_NOT_48K), "Solo se admiten snapshots Z80 de 48K.");
    EXPECT_STREQ(load_message(LOAD_NOT_PAWS), "No parece una aventura tipo PAWS");
    // Running out of memory and success have no text, so a caller has to test the result for null
    // before printing it.
    EXPECT_EQ(load_message(LOAD_NO_MEMORY), nullptr);
    EXPECT_EQ(load_message(LOAD_OK), nullptr);
}

// ---------------------------------------------------------------------------
// The database tables
// ---------------------------------------------------------------------------

namespace {

// The decoded text of an encoded run, up to its end marker.
std::string decoded(const byte *p) {
    std::string s;
    // Texts are stored as 255 minus the character, so 0xB7 (183) decodes to 72, 'H'. The third
    // argument is what run_byte returns past the image's end; passing the end marker makes the
    // loop stop there even if a text has no marker.
    for (long i = 0;; i++) {
        int b = run_byte(p, i, 0xE0);
        if (b == 0xE0) return s;
        s += (char)(255 - b);
    }
}

// Reads an address stored low byte first. It takes two bytes, so holder may be at most 0xFFFE.
unsigned held_at(unsigned holder) { return zxmem[holder] | zxmem[holder + 1] << 8; }

}  // namespace

TEST(Database, TablesPointAtTheTextsAndFillersBeyondTheCounts) {
    load_adventure(base_source);
    EXPECT_EQ(n_obj, 2);
    EXPECT_EQ(n_loc, 3);
    EXPECT_EQ(n_mess, 2);
    EXPECT_EQ(n_sysmess, 2);
    EXPECT_EQ(n_pro, 2);
    EXPECT_EQ(decoded(mess[0]), "Hola.");
    EXPECT_EQ(decoded(mess[1]), "Adios.");
    EXPECT_EQ(decoded(sysmess[1]), "Ves:");
    EXPECT_EQ(decoded(locdesc[2]), "Pasillo.");
    EXPECT_EQ(decoded(objname[1]), "una caja");
    // Exits are pairs of a direction word's number and a destination, closed by 0xFF. "1 NORTE 2"
    // in the source therefore gives 1 for NORTE, then location 2, then the end.
    EXPECT_EQ(locexits[1][0], 1);
    EXPECT_EQ(locexits[1][1], 2);
    EXPECT_EQ(locexits[1][2], 0xFF);
    EXPECT_EQ(pro[0][0], 20);  // COGER
    EXPECT_EQ(pro[0][1], 50);  // LLAVE
    EXPECT_EQ(pro_base, zxmem);
    EXPECT_EQ(voc, zxmem + held_at(0xFFE5));
    for (int i = 2; i < 256; i++) EXPECT_EQ(mess[i], empty_text) << i;
    for (int i = 3; i < 256; i++) {
        EXPECT_EQ(locdesc[i], empty_text) << i;
        EXPECT_EQ(locexits[i], empty_exits) << i;
    }
    for (int i = 2; i < 256; i++) EXPECT_EQ(pro[i], empty_process) << i;
    EXPECT_EQ(objinitpos[0], 1);
    // CARRIED in the source is stored as position 254, and the adjective written as _ is stored as
    // 255.
    EXPECT_EQ(objinitpos[1], 254);
    EXPECT_EQ(objwords[0].noun, 50);
    EXPECT_EQ(objwords[0].adj, 60);
    EXPECT_EQ(objwords[1].adj, 255);
    // The weight and the container mark share one byte: 5 with bit 6 set is 0x45.
    EXPECT_EQ(objweight[1], 0x45);
    EXPECT_EQ(udg, zxmem + 0x9300);
}

TEST(Database, MessageCountEdges) {
    struct row {
        const char *ctl;
        int count;
    };
    const row rows[] = {{"/CTL\nmessages 0\n", 0}, {"/CTL\nmessages 255\n", 255}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.ctl);
        load_adventure(std::string(r.ctl) + "/VOC\nCOGER 20 verb\n");
        EXPECT_EQ(n_mess, r.count);
        for (int i = 0; i < 256; i++) {
            // A message below the count has its own entry in the image even when its text is
            // empty, so the pointer must differ from the filler although both decode to "".
            if (i < r.count) EXPECT_NE(mess[i], empty_text) << i;
            else EXPECT_EQ(mess[i], empty_text) << i;
            EXPECT_EQ(decoded(mess[i]), "") << i;
        }
    }
}

TEST(Database, ColoursAndCharacterSetFromTheHeader) {
    struct row {
        int ink, paper, colour, charset;
        int want_ink, want_paper, want_defink, want_defpaper, want_charno;
    };
    // The colour byte's low four bits are the default ink and its high four the default paper, so
    // 0x9C gives 12 and 9. The set number is stored one lower, with 0 wrapping to 255. In the rows
    // with ink 9 the result is 7 minus the paper: 6 on 1, 0 on 7 and 7 on 0.
    const row rows[] = {
        {9, 1, 0x07, 1, 6, 1, 7, 0, 0},    // ink 9 contrasts with paper 1
        {9, 7, 0x07, 1, 0, 7, 7, 0, 0},    // and with paper 7
        {9, 0, 0x07, 2, 7, 0, 7, 0, 1},
        {2, 5, 0x47, 0, 2, 5, 7, 4, 255},  // 0x47: default ink 7, paper 4; screen opens in 2 on 5
        {6, 1, 0x9C, 3, 6, 1, 12, 9, 2},   // both nibbles taken as they are
    };
    for (const row &r : rows) {
        std::string source = "/CTL\nink " + std::to_string(r.ink) + "\npaper " + std::to_string(r.paper) +
                             "\ncolour " + std::to_string(r.colour) + "\ncharset " + std::to_string(r.charset) +
                             "\n/VOC\nCOGER 20 verb\n";
        SCOPED_TRACE(source);
        load_adventure(source);
        EXPECT_EQ(grf_ink, r.want_ink);
        EXPECT_EQ(grf_paper, r.want_paper);
        EXPECT_EQ(grf_defink, r.want_defink);
        EXPECT_EQ(grf_defpaper, r.want_defpaper);
        EXPECT_EQ(grf_charno, r.want_charno);
        EXPECT_EQ(grf_defcharno, r.want_charno);
    }
}

TEST(Database, CharacterSetsAreHandedOverOnlyWhenThereAreSome) {
    // Without character sets the loader must leave this pointer alone. It is nulled first so that
    // a value from an earlier test can't hide a wrong assignment.
    charset = nullptr;
    load_adventure("/VOC\nCOGER 20 verb\n");
    EXPECT_EQ(n_charsets, 0);
    EXPECT_EQ(charset, nullptr);

    // Two hex digits make a byte, so these 1536 letters give 768 bytes of 0xAA, one full set of 96
    // characters with 8 bytes each.
    std::string one_set = "/VOC\nCOGER 20 verb\n/CHR\n" + std::string(768 * 2, 'A') + "\n";
    load_adventure(one_set);
    EXPECT_EQ(n_charsets, 1);
    EXPECT_EQ(charset, zxmem + held_at(0x944A));
    EXPECT_EQ(charsets, charset);
    EXPECT_EQ(charset[0], 0xAA);
}

TEST(Database, AbbreviationIndex) {
    load_adventure("/VOC\nCOGER 20 verb\n/ABB\n0 \"A\"\n1 \"XYZ\"\n2 \"de \"\n");
    const byte *table = zxmem + held_at(0x944C);
    EXPECT_EQ(abbtable, table);
    EXPECT_EQ(abbindex[0], table);
    EXPECT_EQ(abbindex[0][0], 'A' | 0x80);  // a single byte: its bit 7 ends it
    // The index comes from the lengths, since the abbreviations lie back to back: "A" takes one
    // byte and "XYZ" three, so the third starts at 1 + 3 = 4. Unlike the message texts they are
    // stored as plain characters, with bit 7 set on the last.
    EXPECT_EQ(abbindex[1], table + 1);
    EXPECT_EQ(abbindex[2], table + 4);
    EXPECT_EQ(abbindex[2][2], ' ' | 0x80);
}

TEST(Database, ObjectsBeyondTheCountAreZeroEvenAfterABiggerAdventure) {
    load_adventure(
        "/VOC\nLLAVE 50 noun\nROJO 60 adjective\n/OBJ\n0 1 LLAVE ROJO 3 \"a\"\n1 2 LLAVE ROJO 3 \"b\"\n"
        "2 3 LLAVE ROJO 3 \"c\"\n3 4 LLAVE ROJO 3 \"d\"\n");
    ASSERT_EQ(n_obj, 4);
    load_adventure("/VOC\nLLAVE 50 noun\n/OBJ\n0 5 LLAVE _ 7 wearable \"x\"\n");
    EXPECT_EQ(n_obj, 1);
    EXPECT_EQ(objinitpos[0], 5);
    // Bit 7 marks a wearable object, so weight 7 becomes 0x87.
    EXPECT_EQ(objweight[0], 0x87);
    // Objects 1 to 3 existed in the first adventure, so they show whether the second load clears
    // old entries; the rest were unused both times.
    for (int i = 1; i < 256; i++) {
        EXPECT_EQ(objinitpos[i], 0) << i;
        EXPECT_EQ(objwords[i].noun, 0) << i;
        EXPECT_EQ(objwords[i].adj, 0) << i;
        EXPECT_EQ(objweight[i], 0) << i;
        EXPECT_EQ(objname[i], empty_text) << i;
    }
}

TEST(Database, DamagedListsThatRunOffTheImageStayInside) {
    // The counts say 200 of everything; every list and table starts near 0xFFFF.
    const char *damage = R"(
/CTL
objects 200
locations 200
messages 200
sysmess 200
processes 200
/VOC
COGER 20 verb
/RAW
0xFFD9 0xF8 0xFF
0xFFDB 0xF9 0xFF
0xFFDD 0xFA 0xFF
0xFFDF 0xF0 0xFF
0xFFE1 0xFE 0xFF
0xFFE3 0xFF 0xFF
0xFFE7 0xFD 0xFF
0xFFE9 0xFC 0xFF
0xFFEB 0xFF 0xFF
0x944C 0xFA 0xFF
)";
    // Each /RAW line overwrites a table's address, low byte first: F0 FF at 0xFFDF puts the
    // message list at 0xFFF0. The counts stay at 200, so building the tables has to stop at the
    // image's end and not at the count.
    load_adventure(damage);
    ASSERT_EQ(n_mess, 200);
    // mess: the list at 0xFFF0 holds 8 whole addresses (0xFFF0..0xFFFF); the rest is the filler.
    for (int i = 0; i < 256; i++) {
        // An entry counts if both its bytes are inside the image. The eighth, i = 7, is at 0xFFFE
        // and uses the last two bytes, which is also the highest address held_at can take.
        if (i < 8) EXPECT_EQ(mess[i], zxmem + held_at(0xFFF0 + 2 * i)) << i;
        else EXPECT_EQ(mess[i], empty_text) << i;
    }
    // sysmess at 0xFFFE: one whole entry; locexits at 0xFFFF: none.
    EXPECT_EQ(sysmess[0], zxmem + held_at(0xFFFE));
    EXPECT_EQ(sysmess[1], empty_text);
    EXPECT_EQ(locexits[0], empty_exits);
    // Every entry of every table is inside the image or a filler.
    const byte *const *lists[] = {objname, locdesc, mess, sysmess, locexits, pro, abbindex};
    for (const byte *const *list : lists)
        for (int i = 0; i < 256; i++) EXPECT_NE(where(list[i]), "outside") << i;
    // Copied object bytes beyond the end are 0: initial positions from 0xFFFD hold 3 bytes.
    for (int i = 0; i < 200; i++) {
        if (i < 3) EXPECT_EQ(objinitpos[i], zxmem[0xFFFD + i]) << i;
        else EXPECT_EQ(objinitpos[i], 0) << i;
    }
    // The word pairs start at 0xFFFC with noun and adjective side by side, so object 1 has its
    // noun at 0xFFFE and its adjective at 0xFFFF. Object 2 would start beyond the image and gets
    // zeros.
    EXPECT_EQ(objwords[1].adj, zxmem[0xFFFF]);
    EXPECT_EQ(objwords[2].noun, 0);
    EXPECT_EQ(objweight[0], zxmem[0xFFFF]);
    EXPECT_EQ(objweight[1], 0);
    // The abbreviation scan stops at 0xFFFF.
    for (int k = 0; k < 92; k++) EXPECT_LE(abbindex[k], zxmem + 0xFFFF) << k;
    // The table starts at 0xFFFA and an abbreviation takes at least one byte, so the scan gets to
    // 0xFFFF by entry 5 at the latest. The entries after that stay there, up to the last one
    // checked.
    EXPECT_EQ(abbindex[91], zxmem + 0xFFFF);
}
