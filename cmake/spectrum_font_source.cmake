# Writes a C++ source holding the character set of a Spectrum ROM: the 96
# glyphs of codes 32 to 127, eight bytes each, that the ROM keeps at 0x3D00.
# Run as: cmake -DROM=path/to.rom -DOUT=path/to/source.cpp -P spectrum_font_source.cmake
if(NOT EXISTS "${ROM}")
  message(FATAL_ERROR "No Spectrum ROM at ${ROM}: install opense-basic (scripts/install-deps.sh play)")
endif()
file(SIZE "${ROM}" rom_size)
if(NOT rom_size EQUAL 16384)
  message(FATAL_ERROR "${ROM} is ${rom_size} bytes, not the 16384 of a Spectrum ROM")
endif()
file(READ "${ROM}" glyph_hex OFFSET 15616 LIMIT 768 HEX)

set(rows "")
foreach(index RANGE 0 95)
  math(EXPR code "${index} + 32")
  math(EXPR start "${index} * 16")
  string(SUBSTRING "${glyph_hex}" ${start} 16 glyph)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " glyph "${glyph}")
  string(APPEND rows "    {${glyph}},  // ${code}\n")
endforeach()

file(WRITE "${OUT}.tmp"
"// Generated at build time from ${ROM} (OpenSE BASIC, GPL-2+ or CC-BY-SA-3): do not edit.\n"
"#include <cstdint>\n\n"
"extern const uint8_t spectrum_rom_font[96][8];\n"
"const uint8_t spectrum_rom_font[96][8] = {\n${rows}};\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
