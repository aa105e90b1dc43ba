// builder.cpp - korvel-build's front door: source text in, laid-out image or an error with its line out.

#include "builder.h"
#include "builder_internal.h"

// Runs parsing, optional text compression and layout in turn on one adventure, whose texts the
// compressor rewrites in place before the layout reads them. A source_error from any stage ends
// the build and supplies the message.
bool build_image_from_source(const std::string &source, const std::string &file_name, const build_options &options,
                             std::vector<uint8_t> &image, std::string &error) {
    try {
        adventure adv;
        parse_source(source, adv);
        if (options.compress) {
            if (adv.abbreviations_line)
                throw source_error(adv.abbreviations_line, "--compress chooses the abbreviations itself: remove the /ABB section");
            compress_texts(adv);
        }
        bytes laid_out;
        lay_out(adv, laid_out);
        // The layout fills a local first, because it clears its target before it can throw.
        image = std::move(laid_out);
        return true;
    } catch (const source_error &e) {
        error = file_name + ":" + std::to_string(e.line) + ": " + e.what();
        return false;
    }
}
