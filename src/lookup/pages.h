// pages.h - the Spectrum 128's memory pages that a 128K database keeps texts in.
//
// A 128K database is the 48K one (page 0, the image zxmem) plus pages 1, 3, 4,
// 6 and 7, each paged in at 0xC000 with a pointer table of its own at 0xFFD9.
// Each page present gets a view: a 64 KB copy of memory as the game sees it
// while that page is in, the 48K RAM below 0xC000 and the page above. Texts
// and lists of a page are pointers into its view, so the bounded run helpers
// of korvel.h read them as they read the image, and stop at the view's end.
// Page 0's view is zxmem itself. Two maps in the header say which page holds
// which locations and messages.
#pragma once

#include "korvel.h"

#include <string>

constexpr int most_pages = 8;

// Pages 0, 1, 3, 4, 6 and 7: the ones a database may use (2 and 5 hold the
// runtime and the screen).
bool is_database_page(int page);

// The view of a page, or nullptr when the page is not loaded. Page 0's is zxmem.
const byte *page_view(int page);
// Byte or little-endian word at an address of a page's view; 0 for a page not
// loaded, and a byte beyond 0xFFFF reads as 0.
int page_byte(int page, unsigned addr);
unsigned page_word(int page, unsigned addr);
// A pointer for the run helpers to an address of a page's view (of zxmem for
// a page not loaded).
const byte *page_ptr(int page, unsigned addr);

// The two kinds of text that a map spreads over the pages.
enum paged_kind { PAGED_MESSAGES, PAGED_LOCATIONS };

// Whether the image's maps place any location or message outside page 0.
bool is_128k_database(void);
// The page that holds location or message n, and n's number inside it.
int page_of(paged_kind kind, int n);
int local_number(paged_kind kind, int n);
inline int location_page(int n) { return page_of(PAGED_LOCATIONS, n); }
inline int message_page(int n) { return page_of(PAGED_MESSAGES, n); }
// Bit p set for each page p that a map uses.
unsigned pages_used(void);
// The same two of 64 KB of memory that is not the image (a tape's database).
bool is_128k_memory(const byte *memory);
unsigned pages_used_in(const byte *memory);
// Bit p set for each page p loaded with its own number at its 0xFFFF.
unsigned pages_present(void);
// "1, 3 y 4": the pages of a bit set, in Spanish (or with another last join).
std::string page_list(unsigned pages, const char *last_join = " y ");

// Loading. The 16 KB that a page holds at 0xC000..0xFFFF is written into
// page_window(p); pages_forget() drops every page (a new file), and
// pages_complete() copies the 48K RAM of zxmem below each page once zxmem
// holds it.
void pages_forget(void);
byte *page_window(int page);
void pages_complete(void);
// Whether page p was written since the last pages_forget.
bool page_loaded(int page);

// For the run helpers: how many bytes of the view that p points into lie at
// and after p (0 when p is in no page's view but zxmem's).
long room_in_pages(const byte *p);
