// same_database.cpp - the interpreter's view of a database, and the round trip
// of korvel --list over every fixture the tests build.

#include "same_database.h"

#include "draw/picture.h"

#include "builder.h"
#include "fixture.h"
#include "korvel.h"
#include "lookup/pages.h"
#include "player/layout.h"
#include "player/lister.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

namespace {

// The mask leaves two digits whatever the sign, which fit the buffer with their end byte; a
// missing byte given as -1 reads "ff".
std::string hex(int b) {
    char s[4];
    snprintf(s, sizeof s, "%02x", b & 0xFF);
    return s;
}

// Bytes of a run up to (not including) `end`, or to the end of memory.
std::string run_to(const byte *p, int end) {
    // A run that lacks its end byte and one that has it give the same text, because both end the
    // game's reading at the same place.
    std::string out;
    for (long i = 0;; i++) {
        int b = run_byte(p, i, -1);
        if (b < 0) return out;  // the game stops there as at the end byte
        if (b == end) return out;
        out += " " + hex(b);
    }
}

// Spells out the condacts at an address until 0xFF or the end of memory. Names and parameters are
// written rather than the address itself, so lists that moved in a rebuilt database still compare
// equal.
std::string condact_list(unsigned address) {
    const byte *list = img_ptr(address);
    std::string out;
    for (long at = 0;;) {
        int code = run_byte(list, at, -1);
        if (code < 0 || code == 0xFF) return out;
        // A code above 107 has no entry to look up here, so its length is unknown and the walk
        // cannot go past it: 200 gives " #200" and ends the list.
        if (code > 107) return out + " #" + std::to_string(code);
        int params = condact[code].params;
        // Looks at the last parameter before anything is written, so a condact cut off by the end
        // of memory is left out whole.
        if (params > 0 && run_byte(list, at + params, -1) < 0) return out;
        out += std::string(" ") + condact[code].name;
        for (int p = 1; p <= params; p++) out += " " + std::to_string(run_byte(list, at + p, 0));
        // One byte for the code and one for each parameter: a condact with two parameters at
        // offset 0 puts the next at 3.
        at += 1 + params;
    }
}

}  // namespace

// Turns the loaded database into labelled strings in a fixed order, which database_difference
// compares by position. It reads the globals, so a snapshot must be loaded and the translation
// table filled first.
std::vector<std::string> database_view() {
    std::vector<std::string> v;
    v.push_back("counts " + std::to_string(n_obj) + " " + std::to_string(n_loc) + " " + std::to_string(n_mess) + " " +
                std::to_string(n_sysmess) + " " + std::to_string(n_pro) + " " + std::to_string(n_charsets));
    v.push_back("header " + hex(zxmem[0x9419]) + " " + hex(zxmem[0x9438]) + " " + hex(zxmem[0x943A]) +
                " default " + hex(grf_defink) + " " + hex(grf_defpaper));
    std::string udgs = "udg";
    // 19 characters of 8 bytes each: 152 bytes, from 0x9300 to 0x9397.
    for (unsigned a = 0x9300; a < 0x9300 + 19 * 8; a++) udgs += " " + hex(zxmem[a]);
    v.push_back(udgs);
    std::string shades = "shade patterns";
    for (unsigned a = SHADE_PATTERNS; a < SHADE_PATTERNS + 16 * 8; a++) shades += " " + hex(zxmem[a]);
    v.push_back(shades);
    for (int n = 0; n < picture_count(); n++) {
        std::vector<uint8_t> bytes = picture_bytes(n);
        // An empty picture adds no string. The number in the label still shows which picture is
        // absent when two views part here.
        if (bytes.empty()) continue;
        std::string picture = "picture " + std::to_string(n) + " " + hex(picture_attribute(n)) + ":";
        for (uint8_t b : bytes) picture += " " + hex(b);
        v.push_back(picture);
    }
    std::string sets = "charsets";
    // 768 bytes for each character set; a byte beyond memory counts as 0, so the loop keeps its
    // length.
    for (long i = 0; i < 768L * n_charsets; i++) sets += hex(run_byte(charsets, i, 0));
    v.push_back(sets);
    for (int k = 0; k < 92; k++) {
        std::string a = "abbreviation " + std::to_string(k) + ":";
        for (long i = 0;; i++) {
            int b = run_byte(abbindex[k], i, -1);
            if (b < 0) break;
            // Bit 7 marks the last character and is not part of it: 0xC1 is written as "41" and
            // ends the abbreviation.
            a += " " + hex(b & 0x7F);
            if (b & 0x80) break;
        }
        v.push_back(a);
    }
    for (long at = 0;; at += 7) {
        std::string entry = "word";
        bool whole = true;
        for (int k = 0; k < 7; k++) {
            int b = run_byte(voc, at + k, -1);
            whole = whole && b >= 0;
            entry += " " + hex(b);
        }
        // The vocabulary ends at an entry whose first byte is 0. An entry that memory cuts short
        // is dropped too, because its missing bytes would read as "ff".
        if (run_byte(voc, at, 0) == 0 || !whole) break;
        v.push_back(entry);
    }
    const struct {
        const char *name;
        const byte *const *table;
    } texts[] = {{"object", objname}, {"location", locdesc}, {"message", mess}, {"sysmess", sysmess}};
    // All 256 slots are read, not just those within the counts, so a difference in the unused
    // slots shows as well.
    for (const auto &t : texts)
        for (int i = 0; i < 256; i++) v.push_back(std::string(t.name) + " " + std::to_string(i) + ":" + run_to(t.table[i], 0xE0));
    // Which page holds each location and message of a 128K database.
    std::string pages = is_128k_database() ? "pages" : "no pages";
    // A database without pages keeps the text "no pages", so it cannot compare equal to a 128K
    // one.
    if (is_128k_database()) {
        for (int i = 0; i < n_loc; i++) pages += " L" + std::to_string(i) + "=" + std::to_string(location_page(i));
        for (int i = 0; i < n_mess; i++) pages += " M" + std::to_string(i) + "=" + std::to_string(message_page(i));
    }
    v.push_back(pages);
    for (int l = 0; l < 256; l++) {
        std::string e = "exits " + std::to_string(l) + ":";
        for (long pair = 0;; pair += 2) {
            int word = run_byte(locexits[l], pair, -1), dest = run_byte(locexits[l], pair + 1, -1);
            // Exits are pairs of word and destination closed by 0xFF: the bytes 1 5 2 7 255 read "
            // 1>5 2>7". Half a pair at the end of memory is ignored.
            if (word == 0xFF || word < 0 || dest < 0) break;
            e += " " + std::to_string(word) + ">" + std::to_string(dest);
        }
        v.push_back(e);
    }
    for (int n = 0; n < 256; n++)
        for (long entry = 0;; entry++) {
            int b[4];
            for (int k = 0; k < 4; k++) b[k] = run_byte(pro[n], entry * 4 + k, -1);
            // A first byte of 0 ends the process table, and so does an entry that memory cuts
            // short.
            if (b[0] <= 0 || b[1] < 0 || b[2] < 0 || b[3] < 0) break;
            // The last two bytes are the address of the condacts, low byte first: 0x34 and 0x92
            // make 0x9234.
            v.push_back("process " + std::to_string(n) + " " + std::to_string(b[0]) + " " + std::to_string(b[1]) + ":" +
                        condact_list(unsigned(b[2]) | unsigned(b[3]) << 8));
        }
    for (int i = 0; i < 256; i++)
        v.push_back("object data " + std::to_string(i) + ": " + hex(objinitpos[i]) + " " + hex(objwords[i].noun) + " " +
                    hex(objwords[i].adj) + " " + hex(objweight[i]));
    std::string shown = "translation";
    for (int i = 0; i < 256; i++) shown += " " + hex(translation_table[i]);
    v.push_back(shown);
    return v;
}

std::vector<std::string> view_of_snapshot(const std::string &path) {
    // Memory is cleared because the loader writes only what the snapshot carries; leftovers of the
    // previous database would otherwise enter the view.
    memset(zxmem, 0, sizeof zxmem);
    if (load_snapshot(path.c_str()) != 1) {
        // The failure has to be reported here: if neither snapshot loads, database_difference gets
        // two empty views and finds them equal.
        ADD_FAILURE() << "korvel cannot load " << path;
        return {};
    }
    fill_translation_table();
    return database_view();
}

// Keeps the lines whose first character after the spaces is not ';'. The search for that character
// stops at the newline at the latest, so an empty line is kept. Text after the last newline is
// left out.
std::string listing_body(const std::string &listing) {
    std::string body;
    size_t start = 0;
    for (size_t nl; (nl = listing.find('\n', start)) != std::string::npos; start = nl + 1)
        if (listing[listing.find_first_not_of(' ', start)] != ';') body += listing.substr(start, nl + 1 - start);
    return body;
}

std::string database_difference(const std::string &original_snapshot, const std::string &rebuilt_snapshot) {
    // Both snapshots are loaded into the same memory, one after the other; the first view survives
    // because it holds strings, not pointers. The rebuilt database is the one left loaded.
    std::vector<std::string> original = view_of_snapshot(original_snapshot), again = view_of_snapshot(rebuilt_snapshot);
    for (size_t i = 0; i < original.size() && i < again.size(); i++)
        if (original[i] != again[i]) return "  original: " + original[i] + "\n  rebuilt:  " + again[i];
    // Reached when one view is the beginning of the other, which the loop above cannot tell from
    // equality.
    if (original.size() != again.size())
        return "the original reads " + std::to_string(original.size()) + " parts, the rebuilt one " +
               std::to_string(again.size());
    return "";
}

namespace {

// Each distinct fixture source, with the first test that built it.
struct noted_source {
    std::string source;
    // Part of the identity: the same text built with and without compression is listed back twice.
    bool compress;
    std::string first_test;
    int tests = 0;
    std::string last_test;
};

struct fixture_sources {
    std::vector<noted_source> in_order;
    // Source and compression lead to a position in `in_order`; positions stay valid because
    // entries are only ever appended.
    std::map<std::pair<std::string, bool>, size_t> index;
    bool checking = false;  // the check builds listings: they are not fixtures
};

fixture_sources &sources() {
    static fixture_sources s;
    return s;
}

std::string current_test_name() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "(outside a test)";
}

// The listing of the snapshot, under the layout the game would show.
std::string listing_of(const std::string &snapshot) {
    // An empty result means that the loader refused the snapshot, which check() counts as not a
    // database.
    memset(zxmem, 0, sizeof zxmem);
    if (load_snapshot(snapshot.c_str()) != 1) return "";
    fill_translation_table();
    return database_listing(snapshot.c_str());
}

// The builder's only complaint is that the listing needs more room than its data area.
bool only_does_not_fit(const std::string &error) {
    // A newline in the message means more than one line of complaints, so such an error is not
    // excused as lack of room.
    return error.find("does not fit in memory") != std::string::npos && error.find('\n') == std::string::npos;
}

// The comment with which a listing that would grow without end stops: such a
// listing is not the whole database and cannot build it back.
const char *const listing_bound_comment = "\n; the listing stops here: it has grown past";

std::string first_lines(const std::string &text, int lines) {
    size_t end = 0;
    // After the first round the search starts one past the newline just found. Two lines of
    // "a\nb\nc" give "a\nb\n..."; a text with fewer newlines than asked for comes back whole.
    for (int i = 0; i < lines && end != std::string::npos; i++) end = text.find('\n', end + (i ? 1 : 0));
    return end == std::string::npos ? text : text.substr(0, end) + "\n...";
}

// Lists each noted source with korvel's lister, builds the listing, and
// checks that both read the same and that the rebuilt one lists the same.
class round_trip_of_every_fixture : public ::testing::Environment {
  public:
    void TearDown() override {
        fixture_sources &s = sources();
        // check() builds through the same functions as the tests. Without this flag they would
        // note the listings, and `in_order` would grow while the loop below walks it.
        s.checking = true;
        layout_choice forced = forced_layout;
        forced_layout = LAYOUT_PROBE;  // a test may have left one forced
        if (s.in_order.empty()) ADD_FAILURE() << "no test built a fixture: there is nothing to list back";
        int tally[outcomes] = {};
        for (const noted_source &n : s.in_order) tally[check(n)]++;
        forced_layout = forced;
        printf("korvel --list round trip: %zu sources: %d built back the same, %d refused by the builder, "
               "%d not databases, %d listings too big to build back, %d listings stopped at their bound, %d differ\n",
               s.in_order.size(), tally[same], tally[refused], tally[not_a_database], tally[too_big], tally[stopped],
               tally[differs]);
    }

  private:
    // `outcomes` stays last: it is the number of real results and sizes the tally.
    enum outcome { same, refused, not_a_database, too_big, stopped, differs, outcomes };

    static outcome check(const noted_source &n) {
        std::string where = "the fixture of " + n.first_test +
                            (n.tests > 1 ? " (and " + std::to_string(n.tests - 1) + " more tests, last " + n.last_test + ")" : "");
        if (!builder_error(n.source, n.compress).empty()) return refused;  // a test of the builder's refusals
        std::string snapshot = build_snapshot_file(n.source, ".sna", false, n.compress);
        if (snapshot.empty()) return differs;
        std::string listing = listing_of(snapshot);
        if (listing.empty()) {
            // Built with a damaged signature on purpose: korvel refuses it as for play.
            printf("not a database: %s\n", where.c_str());
            return not_a_database;
        }
        // Tested before the listing is built: a listing that was cut short might still compile,
        // and would then be reported as a difference.
        if (listing.find(listing_bound_comment) != std::string::npos) {
            printf("listing stopped at its bound: %s\n", where.c_str());
            return stopped;
        }
        std::string error = builder_error(listing);
        if (only_does_not_fit(error)) {
            printf("listing too big to build back: %s\n", where.c_str());
            return too_big;
        }
        if (!error.empty()) {
            ADD_FAILURE() << where << ": its listing does not build:\n" << error << "\nlisting:\n"
                          << first_lines(listing, 200);
            return differs;
        }
        std::string rebuilt = build_snapshot_file(listing, ".sna");
        // Compares what the interpreter reads, not the bytes of the two files, so the rebuilt
        // database may be laid out differently in memory.
        std::string difference = database_difference(snapshot, rebuilt);
        if (!difference.empty()) {
            ADD_FAILURE() << where << ": the rebuilt database differs\n" << difference.substr(0, 2000)
                          << "\nlisting:\n" << first_lines(listing, 200);
            return differs;
        }
        // Comments are left out on both sides, so only the lines that build the database have to
        // agree.
        if (listing_body(listing_of(rebuilt)) != listing_body(listing)) {
            ADD_FAILURE() << where << ": listing the rebuilt database differs\nlisting:\n" << first_lines(listing, 200);
            return differs;
        }
        return same;
    }
};

bool round_trip_asked() {
    const char *asked = getenv("KORVEL_CHECK_ROUNDTRIP");
    return asked && strcmp(asked, "1") == 0;
}

// Runs before main, in time for GoogleTest to take the environment, which it then owns. When the
// check was not asked for, nothing is registered and note_fixture_source keeps no sources.
const bool round_trip_registered = round_trip_asked() && ::testing::AddGlobalTestEnvironment(new round_trip_of_every_fixture);

}  // namespace

void note_fixture_source(const std::string &source, bool compress) {
    fixture_sources &s = sources();
    if (!round_trip_registered || s.checking) return;
    std::string test = current_test_name();
    // The position offered is that of the entry about to be appended; for a source already known
    // it is ignored and `at` leads to the older entry.
    auto [at, added] = s.index.try_emplace({source, compress}, s.in_order.size());
    if (added) s.in_order.push_back({source, compress, test, 0, test});
    noted_source &n = s.in_order[at->second];
    // A test that builds the same source several times in a row counts once: A, A, B gives 2. The
    // zero test is for a new entry, whose last_test already names the current test.
    if (n.last_test != test || n.tests == 0) n.tests++;
    n.last_test = test;
}
