// layout.h - which character layout the adventure's texts use: forced, probed, or judged from the texts.
#pragma once

#include <string>
#include <vector>

enum layout_choice { LAYOUT_PROBE, LAYOUT_A, LAYOUT_B, LAYOUT_NONE, LAYOUT_FONT };

// LAYOUT_PROBE unless --layout forced one.
extern layout_choice forced_layout;
// Back to the start: no layout forced.
void init_layout_choice(void);

// The layout that fill_translation_table chose: LAYOUT_FONT when the
// adventure's character set drew the table's letters.
extern layout_choice shown_layout_choice;

// "A", "B", "none" or "font" (any case); false for anything else.
bool layout_from_name(const char *name, layout_choice *layout);

// The layout that these texts read in, or LAYOUT_NONE: used when the probe for
// ESTÁ finds neither layout.
layout_choice layout_of_texts(const std::vector<std::string> &texts);

// layout_of_texts over the adventure's messages, system messages, location
// descriptions and object names.
layout_choice layout_of_adventure(void);
