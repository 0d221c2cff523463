#!/bin/sh
# make_page.sh SCDOC SOURCE PAGE: writes the manual page that scdoc makes of SOURCE, with each
# paragraph macro that scdoc sets moved behind the end of an indented block that it would leave
# empty, and dropped where a heading follows or already begins the paragraph (mandoc -T lint
# warns of each).
set -eu
"$1" <"$2" | awk '
  /^\.P$/ { pending = 1; next }
  /^\.RE$/ { print; next }
  /^\.(TH|SH|SS) / { pending = 0; heading = 1; print; next }
  {
    if (pending && !heading) print ".P"
    pending = 0
    heading = 0
    print
  }' >"$3.new"
mv "$3.new" "$3"
