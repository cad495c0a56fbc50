# The failures of a test script, counted so that it runs every check and
# says all that failed: sourced, never run by itself.
#
#   fail MESSAGE...   says "FAIL: MESSAGE" on stderr and counts it in $failures

failures=0

fail() {  # MESSAGE...
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
