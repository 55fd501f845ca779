# Writes OUT_DIR/SYMBOL.cpp and OUT_DIR/embedded/SYMBOL.hpp holding the bytes of INPUT.
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_len)
math(EXPR size "${hex_len} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT_DIR}/embedded/${SYMBOL}.hpp
"#pragma once\n#include <string_view>\nnamespace razorezi::embedded {\nextern const std::string_view ${SYMBOL};\n}\n")
file(WRITE ${OUT_DIR}/${SYMBOL}.cpp
"#include \"embedded/${SYMBOL}.hpp\"\nnamespace razorezi::embedded {\nnamespace {\nconst char data[] = {${bytes} 0};\n}\nconst std::string_view ${SYMBOL}{data, ${size}};\n}\n")
