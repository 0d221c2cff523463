# Writes OUTPUT, a C++ source holding the bytes of INPUT as NAME (const uint8_t NAME[]) and their
# count as NAMELength (const size_t), which HEADER declares. CHECKS, when given, is a file of
# compile-time checks of that count, where @LENGTH@ stands for it; they go in front of the bytes,
# so that a build whose program breaks a rule of the release fails.
#   cmake -DINPUT=prog -DOUTPUT=prog_image.cpp -DNAME=kProgImage -DHEADER=dir/prog_image.h
#         [-DCHECKS=prog_checks.in] -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
set(checks "")
if(CHECKS)
  file(READ "${CHECKS}" checks)
  string(REPLACE "@LENGTH@" "${length}" checks "${checks}")
endif()
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.new"
"// Generated from ${input_name} by tools/embed.cmake.
#include \"${HEADER}\"
${checks}
const uint8_t ${NAME}[] = {
${bytes}
};
const size_t ${NAME}Length = ${length};
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
