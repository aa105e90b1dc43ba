// exercise.h - runs every korvel routine that walks a loaded database and needs no typed input.
#pragma once

// Call after a successful load_snapshot and grf_init. Each call runs only if
// its work bound fits the budget (work_budget.h), so a damaged database is
// walked as far as time allows but never stalls the fuzzer.
void exercise_database(void);

// How many calls of each kind ran and how many were skipped, to stderr.
void report_exercise_counts(void);
