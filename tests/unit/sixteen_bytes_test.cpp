// sixteen_bytes_test.cpp - each helper of lookup/sixteen_bytes.h against a plain loop over the same bytes.
//
// The inputs put the edge bytes (0, 31, 32, 126, 127, 128, 255, and those
// around the letters and the space) at every position among ordinary text,
// and add a fixed set of scrambled runs. The same tests run in the build that
// forces the portable forms (KORVEL_PORTABLE), the ones the web build takes.

#include "lookup/sixteen_bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using sixteen = std::array<uint8_t, 16>;

const uint8_t edge_bytes[] = {0,   1,   31,  32,  33,  64,  'A', 'Z', 91,  96,  'a', 'z',
                              123, 125, 126, 127, 128, 129, 159, 160, 191, 223, 254, 255};

std::vector<sixteen> inputs() {
    std::vector<sixteen> all;
    const std::string text = "Un texto Normal.";
    sixteen base;
    for (int k = 0; k < 16; k++) base[k] = uint8_t(text[k]);
    all.push_back(base);
    for (uint8_t edge : edge_bytes) {
        sixteen same;
        same.fill(edge);
        all.push_back(same);
        for (int k = 0; k < 16; k++) {
            sixteen one = base;
            one[k] = edge;
            all.push_back(one);
            // And the same edge again further on, past the first.
            if (k + 3 < 16) one[k + 3] = edge;
            all.push_back(one);
        }
    }
    uint32_t seed = 12345;
    for (int n = 0; n < 400; n++) {
        sixteen scrambled;
        for (uint8_t &b : scrambled) {
            seed = seed * 1103515245u + 12345u;
            b = uint8_t(seed >> 16);
        }
        all.push_back(scrambled);
    }
    return all;
}

std::string shown(const uint8_t *bytes, int count) {
    std::string out;
    for (int k = 0; k < count; k++) out += (k ? " " : "") + std::to_string(bytes[k]);
    return out;
}

bool outside(uint8_t c, int lowest, int highest) { return c < lowest || c > highest; }

// The byte loop's first index whose byte `marked` says yes to, or `none`.
template <typename Test> int first_marked(const uint8_t *bytes, int count, Test marked) {
    for (int k = 0; k < count; k++)
        if (marked(bytes[k])) return k;
    return count;
}

// The marks of an eight-byte test are exact up to the first marked byte: every
// byte before it unmarked, it marked, and no marks at all where no byte is.
template <typename Test> void expect_exact_to_first(uint64_t marks, const uint8_t *bytes, Test marked) {
    int first = first_marked(bytes, 8, marked);
    EXPECT_EQ(marks != 0, first < 8) << shown(bytes, 8);
    if (eight_low_first) {
        EXPECT_EQ(eight_unmarked_prefix(marks), first) << shown(bytes, 8);
    }
    for (int k = 0; k < 8; k++) {
        bool mark = (marks >> (eight_low_first ? 8 * k + 7 : 8 * (7 - k) + 7)) & 1;
        if (k < first) {
            EXPECT_FALSE(mark) << "byte " << k << " of " << shown(bytes, 8);
        } else if (k == first) {
            EXPECT_TRUE(mark) << "byte " << k << " of " << shown(bytes, 8);
        }
    }
    EXPECT_EQ(marks & ~eight_high_bits, 0u) << shown(bytes, 8);
}

// One bit per byte, in the order of memory, for those the byte loop marks.
template <typename Test> unsigned loop_bits(const uint8_t *bytes, int count, Test marked) {
    unsigned bits = 0;
    for (int k = 0; k < count; k++) bits |= unsigned(marked(bytes[k])) << k;
    return bits;
}

// The high bit of each byte of an eight-byte word's marks, in the order of memory.
unsigned eight_marks_as_bits(uint64_t marks) {
    uint8_t bytes[8];
    store_eight(bytes, marks);
    unsigned bits = 0;
    for (int k = 0; k < 8; k++) bits |= unsigned(bytes[k] >> 7) << k;
    return bits;
}

bool letter_or_space(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ' '; }

TEST(SixteenBytes, LoadsAndStoresKeepTheBytesInOrder) {
    for (const sixteen &in : inputs()) {
        uint64_t eight = load_eight(in.data());
        sixteen_bytes all = load_sixteen(in.data());
        uint8_t out[16] = {};
        store_eight(out, eight);
        EXPECT_EQ(shown(out, 8), shown(in.data(), 8));
        EXPECT_EQ(uint8_t(eight >> (eight_low_first ? 0 : 56)), in[0]);
        store_sixteen(out, all);
        EXPECT_EQ(shown(out, 16), shown(in.data(), 16));
        for (int k = 0; k < 16; k++) EXPECT_EQ(all[k], in[k]);
    }
}

TEST(SixteenBytes, EightMarksOfBytesOutsidePrintableAsciiAndDel) {
    for (const sixteen &in : inputs())
        for (int half = 0; half < 16; half += 8) {
            const uint8_t *p = in.data() + half;
            expect_exact_to_first(eight_outside_32_to_127(load_eight(p)), p,
                                  [](uint8_t c) { return outside(c, 32, 127); });
            expect_exact_to_first(eight_outside_32_to_126(load_eight(p)), p,
                                  [](uint8_t c) { return outside(c, 32, 126); });
        }
}

TEST(SixteenBytes, EightMarksOfOneByteValue) {
    for (const sixteen &in : inputs())
        for (uint8_t b : edge_bytes) {
            SCOPED_TRACE("looking for " + std::to_string(b));
            expect_exact_to_first(eight_equal(load_eight(in.data()), b), in.data(), [b](uint8_t c) { return c == b; });
        }
}

TEST(SixteenBytes, EightMarksOfWhatIsNoLetterNorSpaceAreExactForEveryByte) {
    for (const sixteen &in : inputs())
        for (int half = 0; half < 16; half += 8) {
            const uint8_t *p = in.data() + half;
            EXPECT_EQ(eight_marks_as_bits(eight_not_letter_or_space(load_eight(p))),
                      loop_bits(p, 8, [](uint8_t c) { return !letter_or_space(c); }))
                << shown(p, 8);
        }
}

TEST(SixteenBytes, EightPrintableBytesInCapitals) {
    // Its promise holds for printable ASCII only: every input made printable.
    for (sixteen in : inputs()) {
        for (uint8_t &c : in) c = uint8_t(32 + c % 95);
        for (int half = 0; half < 16; half += 8) {
            const uint8_t *p = in.data() + half;
            uint8_t got[8], expected[8];
            store_eight(got, eight_printable_upper(load_eight(p)));
            for (int k = 0; k < 8; k++) expected[k] = (p[k] >= 'a' && p[k] <= 'z') ? uint8_t(p[k] - 32) : p[k];
            EXPECT_EQ(shown(got, 8), shown(expected, 8)) << shown(p, 8);
        }
    }
}

TEST(SixteenBytes, SixteenMarksOfWhatIsNoLetterSpaceNorInTheRun) {
    // Runs as the writer makes them (within 32 to 127), from one code to many.
    const std::pair<uint8_t, uint8_t> runs[] = {{'.', 0}, {32, 0}, {33, 14}, {32, 95}, {48, 9}, {126, 1}, {127, 0}};
    for (auto [from, span] : runs) {
        SCOPED_TRACE("the run from " + std::to_string(from) + " over " + std::to_string(span));
        sixteen_run run = make_sixteen_run(from, span);
        for (const sixteen &in : inputs())
            EXPECT_EQ(sixteen_not_letter_space_or_in(load_sixteen(in.data()), run),
                      loop_bits(in.data(), 16,
                                [&](uint8_t c) { return !letter_or_space(c) && (c < from || c > from + span); }))
                << shown(in.data(), 16);
    }
}

TEST(SixteenBytes, SixteenPrintablePrefix) {
    if (!eight_low_first) GTEST_SKIP() << "promised only where the first byte is the lowest";
    for (const sixteen &in : inputs())
        EXPECT_EQ(sixteen_printable_prefix(load_sixteen(in.data())),
                  first_marked(in.data(), 16, [](uint8_t c) { return outside(c, 32, 126); }))
            << shown(in.data(), 16);
}

TEST(SixteenBytes, SixteenBytesBelowAndEqualToAValue) {
    for (const sixteen &in : inputs())
        for (uint8_t b : edge_bytes) {
            if (b == 0) continue;  // "below" is promised from 1 up
            unsigned below = 0, equal = 0;
            sixteen_below_and_equal(in.data(), b, below, equal);
            EXPECT_EQ(below, loop_bits(in.data(), 16, [b](uint8_t c) { return c < b; }))
                << b << " in " << shown(in.data(), 16);
            EXPECT_EQ(equal, loop_bits(in.data(), 16, [b](uint8_t c) { return c == b; }))
                << b << " in " << shown(in.data(), 16);
        }
}

TEST(SixteenBytes, HighestSetBitOfEveryOneBitAndMixedMask) {
    for (int bit = 0; bit < 32; bit++) {
        EXPECT_EQ(highest_set_bit(1u << bit), bit);
        EXPECT_EQ(highest_set_bit((1u << bit) | 1u), bit);
        EXPECT_EQ(highest_set_bit(~0u >> (31 - bit)), bit);
    }
}

TEST(SixteenBytes, PortableBuildTakesThePortableForms) {
#if defined(KORVEL_PORTABLE) || !defined(__SSE2__)
    EXPECT_FALSE(sixteen_at_once);
#else
    EXPECT_TRUE(sixteen_at_once);
#endif
}

}  // namespace
