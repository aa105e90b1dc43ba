// sixteen_bytes.h - tests on sixteen bytes (or eight) at once, for the runs of text on the output path.
//
// A word's marks are its bytes' high bits. A test that adds or subtracts may
// carry into the bytes above the first marked one, so its marks are exact up
// to that byte: enough to say whether any byte is marked, and, where the first
// byte in memory is the lowest (eight_low_first), how many come before it.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// SSE2's forms where the machine has them, unless the build asks for the
// portable forms alone (KORVEL_PORTABLE: the ones the web build takes), so
// that the tests can check those natively too.
#if defined(__SSE2__) && !defined(KORVEL_PORTABLE)
#define KORVEL_SIXTEEN_SSE2 1
#include <emmintrin.h>
#endif

constexpr bool eight_low_first = std::endian::native == std::endian::little;
constexpr uint64_t eight_ones = 0x0101010101010101u, eight_high_bits = 0x8080808080808080u;

inline uint64_t load_eight(const uint8_t *p) {
    uint64_t v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void store_eight(uint8_t *p, uint64_t v) { memcpy(p, &v, sizeof v); }

// Marks the bytes outside 32 to 127 (printable ASCII and DEL): a byte below
// 128 reaches 128 with 96 added only from 32 up.
inline uint64_t eight_outside_32_to_127(uint64_t v) { return (v | ~(v + eight_ones * 96)) & eight_high_bits; }

// Marks the bytes outside 32 to 126 (printable ASCII): as above, and DEL,
// which reaches 128 with 1 added.
inline uint64_t eight_outside_32_to_126(uint64_t v) {
    return (v | ~(v + eight_ones * 96) | (v + eight_ones)) & eight_high_bits;
}

// Marks the bytes that are b.
inline uint64_t eight_equal(uint64_t v, uint8_t b) {
    uint64_t x = v ^ (eight_ones * b);  // a byte that is b becomes 0
    return (x - eight_ones) & ~x & eight_high_bits;
}

// How many bytes come before the first marked one in memory (8 if none is);
// only where eight_low_first.
inline int eight_unmarked_prefix(uint64_t marks) { return marks ? std::countr_zero(marks) / 8 : 8; }

// Marks the bytes that are neither an ASCII letter (either case) nor the
// space, exactly: each byte is tested below 128, where the sums never carry
// into the next byte, and a byte from 128 up is marked.
inline uint64_t eight_not_letter_or_space(uint64_t v) {
    uint64_t low = v & ~eight_high_bits;
    uint64_t folded = low | eight_ones * 0x20;  // A to Z as a to z
    uint64_t letter = (folded + eight_ones * (128 - 'a')) & ~(folded + eight_ones * (128 - 'z' - 1));
    uint64_t space = ~((low ^ eight_ones * ' ') + eight_ones * 127);  // only 0 stays below 128
    return (~(letter | space) | v) & eight_high_bits;
}

// Eight printable ASCII bytes (32 to 126) with a to z made A to Z: no sum
// carries from one byte into the next in that range.
inline uint64_t eight_printable_upper(uint64_t v) {
    uint64_t lower = (v + eight_ones * (128 - 'a')) & ~(v + eight_ones * (128 - 'z' - 1)) & eight_high_bits;
    return v - (lower >> 2);  // 0x80 >> 2 is the 0x20 between the cases
}

// Sixteen bytes at once, as a vector of the compiler's (GCC and Clang: SSE2
// on x86-64, plain word operations where a machine has no such vectors).
typedef uint8_t sixteen_bytes __attribute__((vector_size(16)));

inline sixteen_bytes load_sixteen(const uint8_t *p) {
    sixteen_bytes v;
    memcpy(&v, p, sizeof v);
    return v;
}

inline void store_sixteen(uint8_t *p, sixteen_bytes v) { memcpy(p, &v, sizeof v); }

// A run of codes from `from` to from + span (within 32 to 127), with the two
// vectors that sixteen_not_letter_space_or_in tests it with, made once.
struct sixteen_run {
    uint8_t from, span;
    sixteen_bytes to_lowest;  // 128 - from in each byte: from moves to -128
    sixteen_bytes past;       // -128 + span + 1 in each byte: the first code past the run, moved
};

inline sixteen_run make_sixteen_run(uint8_t from, uint8_t span) {
    sixteen_run run{from, span, {}, {}};
    run.to_lowest += uint8_t(128 - from);
    run.past += uint8_t(-128 + span + 1);
    return run;
}

// One bit for each of the sixteen bytes, in the order of memory, set for
// those that are neither an ASCII letter (either case), nor the space, nor
// one of the run.
inline unsigned sixteen_not_letter_space_or_in(sixteen_bytes bytes, const sixteen_run &run) {
#if defined(KORVEL_SIXTEEN_SSE2)
    __m128i v = __m128i(bytes);
    // Each test moves its codes to the lowest signed bytes (from -128 on)
    // and takes those below the first code past them.
    __m128i folded = _mm_add_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8(char(128 - 'a')));
    __m128i letter = _mm_cmpgt_epi8(_mm_set1_epi8(char(-128 + 26)), folded);
    __m128i space = _mm_cmpeq_epi8(v, _mm_set1_epi8(' '));
    __m128i in = _mm_cmpgt_epi8(__m128i(run.past), _mm_add_epi8(v, __m128i(run.to_lowest)));
    return ~unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, space), in))) & 0xFFFFu;
#else
    unsigned marks = 0;
    for (int k = 0; k < 16; k++) {
        uint8_t c = bytes[k];
        bool kept = uint8_t((c | 0x20) - 'a') <= 25 || c == ' ' || uint8_t(c - run.from) <= run.span;
        marks |= unsigned(!kept) << k;
    }
    return marks;
#endif
}

// How many of the sixteen bytes come before the first outside 32 to 126 (16
// if none is); only where eight_low_first.
inline int sixteen_printable_prefix(sixteen_bytes bytes) {
#if defined(KORVEL_SIXTEEN_SSE2)
    __m128i v = __m128i(bytes);
    // Signed, the bytes from 128 up are below 32 as well.
    __m128i outside = _mm_or_si128(_mm_cmpgt_epi8(_mm_set1_epi8(32), v), _mm_cmpeq_epi8(v, _mm_set1_epi8(127)));
    return std::countr_zero(unsigned(_mm_movemask_epi8(outside)) | 0x10000u);
#else
    uint64_t halves[2];
    memcpy(halves, &bytes, sizeof halves);
    int first = eight_unmarked_prefix(eight_outside_32_to_126(halves[0]));
    return first < 8 ? first : 8 + eight_unmarked_prefix(eight_outside_32_to_126(halves[1]));
#endif
}

// Whether sixteen_below_and_equal tests the sixteen bytes at once here (with
// SSE2's compares and masks); where it goes byte by byte, a scan does better
// with a byte loop of its own that stops where it must.
#if defined(KORVEL_SIXTEEN_SSE2)
constexpr bool sixteen_at_once = true;
#else
constexpr bool sixteen_at_once = false;
#endif

// The number of the highest bit set in mask (not 0): 31 - countl_zero, which
// for a 32-bit word is also 31 ^ countl_zero, the form the compiler makes
// one instruction of.
inline int highest_set_bit(unsigned mask) { return 31 ^ std::countl_zero(mask); }

// Sixteen bytes at p, one bit for each in the order of memory: in `below`
// those below b (1 or more), in `equal` those that are b.
inline void sixteen_below_and_equal(const uint8_t *p, uint8_t b, unsigned &below, unsigned &equal) {
#if defined(KORVEL_SIXTEEN_SSE2)
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    __m128i most = _mm_set1_epi8(char(b - 1)), is = _mm_set1_epi8(char(b));
    below = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, most), v)));  // v <= b - 1
    equal = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, is)));
#else
    below = equal = 0;
    for (int k = 0; k < 16; k++) {
        below |= unsigned(p[k] < b) << k;
        equal |= unsigned(p[k] == b) << k;
    }
#endif
}
