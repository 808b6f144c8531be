# Writes a C++ source that defines quillomar::config::packaged_page_files(): each of FILES (names
# inside DIR) under its path "/name", with its bytes.
# Usage: cmake -DDIR=dir -DFILES="a.html;b.css" -DOUTPUT=file.cpp -P embed_pages.cmake
set(arrays "")
set(entries "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${DIR}/${name}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char file${index}[] = {\n${bytes}};\n")
  string(APPEND entries "      {\"/${name}\", std::string(reinterpret_cast<const char*>(file${index}), sizeof file${index})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated from ${DIR}; do not edit.
#include \"config/packaged_pages.h\"
namespace quillomar::config {
namespace {
${arrays}}  // namespace
std::map<std::string, std::string> packaged_page_files() {
  return {
${entries}  };
}
}  // namespace quillomar::config
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
