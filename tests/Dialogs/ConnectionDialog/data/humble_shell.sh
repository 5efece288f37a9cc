#!/bin/sh
# A head's shell for the restart tests: the banner in two writes, then every input line logged
# to the file named by the first line of ./shell_log_path.
log=$(cat ./shell_log_path)
printf 'Welcome to the hum'
sleep 0.2
printf 'ble shell\r\n# '
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
done
