# cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<symbol> -P EmbedFile.cmake
# Writes a source file that holds the bytes of IN as
#   extern const unsigned char NAME[]; extern const unsigned long NAME_size;
# in the namespace "embedded", so that a library carries its data inside it.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" body "${body}")
file(WRITE ${OUT}.tmp "// Made by the build from ${IN}; do not edit.\nnamespace embedded {\nextern const unsigned char ${NAME}[] = {\n${body}0};\nextern const unsigned long ${NAME}_size = ${size};\n}\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
