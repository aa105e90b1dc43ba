// layout_test - the character layout judged from an adventure's words, and forced with --layout.

#include "fixture.h"
#include "player/layout.h"
#include "run_binary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the enum a readable form, so a failed comparison prints "A" or "none" instead of a number.
const char *layout_name(layout_choice layout) {
    switch (layout) {
    case LAYOUT_A: return "A";
    case LAYOUT_B: return "B";
    case LAYOUT_NONE: return "none";
    case LAYOUT_FONT: return "font";
    case LAYOUT_PROBE: break;
    }
    // Reached by LAYOUT_PROBE, which breaks out of the switch, and by any value without a case of
    // its own.
    return "probe";
}

}  // namespace

// The rows set symbols standing for Spanish letters against the same symbols in ordinary use. In
// layout A, % is read as ó in "misi%n"; in layout B, + does that work. Prices, e-mail addresses
// and hyphenated words must not count as evidence, nor may a single EST@ among plain Spanish texts
// decide for a layout.
TEST(LayoutOfTexts, SpanishWordsWithLayoutSymbolsChooseTheirLayout) {
    struct row {
        const char *what;
        std::vector<std::string> texts;
        layout_choice layout;
    };
    const row rows[] = {
        {"a real game's texts in layout A",
         {"Tu misi%n es entrar en el castillo.", "No hay nada por aqu$.", "]Alguna otra idea?",
          "Cambias de direcci%n."},
         LAYOUT_A},
        {"three of them", {"No hay nada por aqu$.", "]Alguna otra idea?", "Cambias de direcci%n."}, LAYOUT_A},
        {"layout A in many words, no opening marks",
         {"La canci%n del le%n.", "Hay un cami%n en la estaci%n.", "Es dif$cil salir de aqu$."}, LAYOUT_A},
        {"layout B's symbols",
         {"Tu misi+n es entrar.", "Hay un caf* fr^o en la mesa.", "[Cuidado con el le+n!"}, LAYOUT_B},
        {"opening marks with one accented word",
         {"]Qu* haces aqu^?", "[Vete de la casa!", "]Por qu* no?"}, LAYOUT_B},
        {"English with hyphens, e-mail, prices and numbers",
         {"You see a well-known inn in the north-east.", "Write to bob@example.com for help.",
          "The ticket costs $5 and the room is #3.", "It is a fifty-fifty chance."},
         LAYOUT_NONE},
        {"one unusual word in a Spanish game",
         {"Los guardias EST@N en la puerta.", "Hay una mesa en la sala.", "No puedes hacer eso."}, LAYOUT_NONE},
        {"one EST@ in a system message",
         {"Ya est@ hecho.", "No puedes hacer eso.", "No hay nada en la sala."}, LAYOUT_NONE},
        {"Spanish with prices, numbers and dashes",
         {"El billete cuesta $5 en la taquilla.", "Es la casa numero #3 de la calle - y no la de Juan.",
          "Pagas $10 por la llave."},
         LAYOUT_NONE},
        {"Spanish words joined by hyphens",
         {"Es un hombre-lobo de la sierra.", "Hay un coche-cama en la estacion.", "El camino norte-sur."}, LAYOUT_NONE},
        {"layout B with its hyphen for u and other letters",
         {"Es el n-mero de la casa.", "Tu misi+n es entrar.", "Hay un caf* fr^o en la mesa."}, LAYOUT_B},
        {"Spanish without any symbol", {"Hay una puerta al norte.", "No puedes ir por ahi."}, LAYOUT_NONE},
        {"no texts", {}, LAYOUT_NONE},
    };
    for (const row &r : rows) {
        // The expectation below is shared by all rows, so the trace is what names the failing one.
        SCOPED_TRACE(r.what);
        // Compares the characters of the two names; EXPECT_EQ on C strings would compare their
        // addresses.
        EXPECT_STREQ(layout_name(layout_of_texts(r.texts)), layout_name(r.layout));
    }
}

// Names are matched whatever their case, as "b", "NONE" and "Font" show. An unknown or empty name
// must return false and leave LAYOUT_PROBE in the result.
TEST(LayoutOfTexts, NamesOfTheForcedLayouts) {
    struct row {
        const char *name;
        bool known;
        layout_choice layout;
    };
    const row rows[] = {{"A", true, LAYOUT_A}, {"b", true, LAYOUT_B}, {"none", true, LAYOUT_NONE},
                        {"NONE", true, LAYOUT_NONE}, {"Font", true, LAYOUT_FONT}, {"C", false, LAYOUT_PROBE}, {"", false, LAYOUT_PROBE}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Set afresh for each row, so that a layout found for one name cannot pass as the result
        // of the next.
        layout_choice layout = LAYOUT_PROBE;
        EXPECT_EQ(layout_from_name(r.name, &layout), r.known);
        EXPECT_STREQ(layout_name(layout), layout_name(r.layout));
    }
}

namespace {

// A game that never spells ESTÁ with its layout's symbol, as a real one did.
const char *const game_in_layout_a = R"(
/STX
33 ">"
/MTX
0 "]Alguna otra idea?\n"
/LTX
0 "Tu misi%n es entrar por aqu$, en direcci%n al norte.\n"
/PRO 1
> _ _  MES 0
)";

// A game whose probe finds layout A.
const char *const game_probed_a = R"(
/STX
33 ">"
/MTX
0 "Est@s en la sala; el cami%n est@ fuera.\n"
/LTX
0 "Sala.\n"
/PRO 1
> _ _  MES 0
)";

// Runs the program and returns its output, checking on the way that it ended with status 0. The
// check is an EXPECT because gtest's ASSERT macros return without a value and so cannot be used in
// a function that returns a string.
std::string shown(const std::vector<std::string> &args) {
    run_result r = run_korvel_binary(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

}  // namespace

// Plays both games with and without a forced layout. Each expected output is the location text,
// then message 0, then the ">" of system message 33.
TEST(LayoutInPlay, TheGuessShowsTheLettersAndLayoutForcesOne) {
    // Each snapshot is built once and shared by the rows below, which pass it as the last argument
    // after the options.
    std::string guessed = build_snapshot_file(game_in_layout_a, ".sna");
    std::string probed = build_snapshot_file(game_probed_a, ".sna");
    struct row {
        std::vector<std::string> args;
        const char *out;
    };
    // Layout "none" must show the symbols as they were written. Forcing B on a game written for A
    // changes only the ] into ¿, which the two layouts share, and leaves % and $ alone. The option
    // is given both as two arguments and joined with an equals sign.
    const row rows[] = {
        {{"--plain", guessed}, "Tu misión es entrar por aquí, en dirección al norte.\n¿Alguna otra idea?\n>\n"},
        {{"--layout", "none", "--plain", guessed}, "Tu misi%n es entrar por aqu$, en direcci%n al norte.\n]Alguna otra idea?\n>\n"},
        {{"--layout=B", "--plain", guessed}, "Tu misi%n es entrar por aqu$, en direcci%n al norte.\n¿Alguna otra idea?\n>\n"},
        {{"--plain", probed}, "Sala.\nEstás en la sala; el camión está fuera.\n>\n"},
        {{"--layout", "none", "--plain", probed}, "Sala.\nEst@s en la sala; el cami%n est@ fuera.\n>\n"},
    };
    for (const row &r : rows) {
        // Reads the first two arguments without a size check, so every row needs at least two.
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        EXPECT_EQ(shown(r.args), r.out);
    }
}
