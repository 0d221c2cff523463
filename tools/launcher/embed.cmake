# Writes OUTPUT, a C++ source holding the bytes of INPUT as kLauncherImage, with a compile-time
# check of its length against the release layout.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR length "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
"// Generated from the host launcher by tools/launcher/embed.cmake.
#include \"launcher/launcher_image.h\"
#include \"payload/release_layout.h\"

static_assert(${length} >= kMinExecutableLength,
              \"the host launcher is too short to hold every key position\");
static_assert(${length} <= kMaxExecutableLength,
              \"the host launcher does not fit before the trailer\");

const uint8_t kLauncherImage[] = {
${bytes}
};
const size_t kLauncherImageLength = ${length};
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
