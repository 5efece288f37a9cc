#!/bin/sh
# A head's shell that greets twice, the second time while the restart question is open, then
# logs every input line to the file named by ./shell_log_path.
log=$(cat ./shell_log_path)
printf 'Welcome to the humble shell\r\n# '
sleep 0.3
printf 'Welcome to the humble shell\r\n# '
: > ./second_banner_sent
while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
done
