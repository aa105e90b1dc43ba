// exercise.h - runs every korvel routine that walks a loaded database and needs no typed input.
#pragma once

// Call after a successful load_snapshot and grf_init. Each call runs only if
// its work bound fits the budget (work_budget.h), so a damaged database is
// walked as far as time allows but never stalls the fuzzer.
void exercise_database(void);

// How many calls of each kind ran and how many were skipped, to stderr.
void report_exercise_counts(void);

// A fresh interpreter state (init_korvel) with the plain device reading
// "/" lines for ever (no answer letter of the demo, and a name that SAVE and
// LOAD refuse, so no condact touches the disk or waits) and writing to
// /dev/null. Call before loading each input.
void exercise_fresh_start(void);
