#!/bin/sh
# A PAM module's command that keeps running until the file named by $1 exists (at most ten minutes).
i=0
while [ ! -e "$1" ] && [ "$i" -lt 6000 ]; do
    sleep 0.1
    i=$((i + 1))
done
exit 0
