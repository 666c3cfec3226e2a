# Script mode: turns INPUT into a C++ source defining SYMBOL as a string_view.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}.tmp"
  "#include <string_view>\n"
  "namespace tess::embedded { static char const data[] = {${bytes} 0};\n"
  "extern std::string_view const ${SYMBOL};\n"
  "std::string_view const ${SYMBOL}{data, ${size}}; }\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
