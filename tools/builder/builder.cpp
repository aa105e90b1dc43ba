// builder.cpp - korvel-build's front door: source text in, laid-out image or every error with its line out.

#include "builder.h"
#include "builder_internal.h"

#include <algorithm>
#include <set>

namespace {

// Errors and warnings in the order of their lines; a line keeps only its first
// error, since later ones on it mostly follow from the first.
void report(std::vector<diagnostic> diagnostics, const std::string &file_name, bool strict, std::string &error,
            std::vector<std::string> *warnings) {
    // The stable sort keeps diagnostics of one line in the order they were recorded, so the error
    // kept for a line is the one found first.
    std::stable_sort(diagnostics.begin(), diagnostics.end(),
                     [](const diagnostic &a, const diagnostic &b) { return a.line < b.line; });
    std::set<int> lines_with_errors;
    std::set<std::string> said;
    error.clear();
    for (const diagnostic &d : diagnostics) {
        bool is_error = !d.warning || strict;
        if (is_error && !d.warning && !lines_with_errors.insert(d.line).second) continue;
        std::string where = file_name + ":" + std::to_string(d.line) + ": ";
        std::string text = where + (is_error ? "" : "warning: ") + d.message;
        // The text includes the line number, so only an exact repeat on the same line is dropped.
        if (!said.insert(text).second) continue;
        if (is_error) error += (error.empty() ? "" : "\n") + text;
        else if (warnings) warnings->push_back(text);
    }
}

}  // namespace

// Builds into a local game, so a failure leaves `image` alone; the pages of a 128K game are
// discarded.
bool build_image_from_source(const std::string &source, const std::string &file_name, const build_options &options,
                             std::vector<uint8_t> &image, std::string &error, std::vector<std::string> *warnings) {
    built_game game;
    if (!build_game_from_source(source, file_name, options, game, error, warnings)) return false;
    image = std::move(game.image);
    return true;
}

bool build_game_from_source(const std::string &source, const std::string &file_name, const build_options &options,
                            built_game &game, std::string &error, std::vector<std::string> *warnings) {
    adventure adv;
    parse_source(source, adv);
    check_references(adv);
    bool failed = false;
    // Under strict a single warning is enough to skip the layout.
    for (const diagnostic &d : adv.diagnostics) failed = failed || !d.warning || options.strict;
    bytes laid_out;
    std::map<int, bytes> pages;
    if (!failed) {
        try {
            if (options.compress) {
                if (adv.abbreviations_line)
                    throw source_error(adv.abbreviations_line,
                                       "--compress chooses the abbreviations itself: remove the /ABB section");
                // Must come before lay_out, which writes out the texts and abbreviations that this
                // changes.
                compress_texts(adv);
            }
            lay_out(adv, laid_out, pages);
        } catch (const source_error &e) {
            // The throw ends the stage, so at most one error comes from compression and layout.
            adv.diagnostics.push_back({e.line, e.what(), false});
            failed = true;
        }
    }
    // Runs on success too, to hand over the warnings and clear `error`.
    report(adv.diagnostics, file_name, options.strict, error, warnings);
    if (failed) return false;
    // `game` is assigned only past the failure check, so a failed build leaves it unchanged.
    game.image = std::move(laid_out);
    game.pages = std::move(pages);
    return true;
}
