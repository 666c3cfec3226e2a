#!/bin/sh
# The include check on a small tree: includes down the layers and within a
# folder pass; an include up the layers fails, and so does a relative
# include that leaves its folder (which the build's include roots cannot
# stop), even down the layers. Each is named.
#   check_includes_test.sh CHECK_SCRIPT FIXTURE_DIR
set -u
if output=$("$1" "$2"); then
  echo "FAIL: the check passed the fixture" >&2
  exit 1
fi
expected='src/generation/image_size.hpp:4: relative include "../library/catalogue.hpp" leaves generation/
src/library/catalogue.cpp:5: relative include "../generation/image_size.hpp" leaves library/
src/library/catalogue.cpp:6: library/ may not include generation/'
if [ "$output" != "$expected" ]; then
  printf 'FAIL: the check reported\n%s\ninstead of\n%s\n' "$output" "$expected" >&2
  exit 1
fi
