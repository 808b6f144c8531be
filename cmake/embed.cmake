# Writes a C++ source that holds the bytes of INPUT as a function NAME returning a span.
# Usage: cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=func -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.
#include <cstdint>
#include <span>
namespace quillomar::config {
namespace { const std::uint8_t data[] = {
${bytes}}; }
std::span<const std::uint8_t> ${NAME}() { return data; }
}
")
