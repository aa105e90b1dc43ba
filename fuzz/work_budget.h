// work_budget.h - upper bounds of the work of korvel's database walks, so the fuzzer skips those that would stall it.
//
// A damaged database can make a single call print megabytes (a text in zeroed
// memory runs to the image's end) or loop without end (two DOALLs in one
// walk restart each other's passes, which korvel does exactly like the
// original). Time is not what the fuzzer looks for, so every call first asks
// for an upper bound of its work in units (a byte scanned or printed, a
// condact run) and runs only when that fits in what is left of the input's
// budget. Measuring is charged too, so one input never costs more than about
// twice its budget. Every bound reads the image only through run_byte.
#pragma once

#include "korvel.h"

constexpr long too_much = 1L << 40;  // a bound that never fits

void budget_start(long units);
// Takes `units` from the budget and returns 1, or takes nothing and returns 0.
int budget_take(long units);
long budget_left(void);

// Measures every text, abbreviation and the vocabulary of the loaded database
// (once per input, after load_snapshot).
void measure_database(void);

long text_bound(const byte *const *table, int no);  // out_text or out_colors of one entry
long longest_text_bound(void);                      // any one entry of the four text tables
long vocabulary_bound(void);                        // one search of the vocabulary
long weight_bound(void);                            // one weight_in
long exits_bound(int loc);                          // go_exit from location loc
long walk_bound(int np);                            // do_process(np) from the turn loop's level
// Whether that walk may run DESC: the turn loop describes again after table
// 1 or 2 asks for it without reading input, so such a table may never end.
int walk_may_describe(int np);
