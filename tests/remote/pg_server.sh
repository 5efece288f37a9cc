#!/bin/sh
# Starts or stops a private PostgreSQL server for the grid database tests.
#   pg_server.sh start <state> [port]   a fresh cluster, reachable only on the Unix socket
#                                        <state>/.s.PGSQL.<port>; databases "pardo" and "other"
#                                        hold the stub schema
#   pg_server.sh stop <state>
# <state> becomes a link to a folder under $TMPDIR (or /tmp) that the server's user owns. The
# server refuses to run as root: as root it runs as "postgres" (or "nobody" where that user is
# missing). Where no server can be started, <state> is a folder holding SKIP with the reason, and
# the tests skip with it.
set -eu
cmd=$1
state=$2
port=${3:-40802}
here=$(cd "$(dirname "$0")" && pwd)

bindir=""
for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
done

as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$runas" -- "$@"
    else
        "$@"
    fi
}

skip() {
    rm -rf "$state"
    mkdir -p "$state"
    echo "$1" > "$state/SKIP"
    echo "pg_server.sh: $1" >&2
    exit 0
}

stop() {
    if [ -L "$state" ]; then
        dir=$(readlink "$state")
        if [ -f "$dir/owner" ]; then
            runas=$(cat "$dir/owner")
            as_user "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
        fi
        rm -rf "$dir"
    fi
    rm -rf "$state"
}

case "$cmd" in
stop)
    stop
    exit 0
    ;;
start) ;;
*)
    echo "usage: $0 start|stop <state> [port]" >&2
    exit 2
    ;;
esac

stop
[ -n "$bindir" ] || skip "no PostgreSQL server programs under /usr/lib/postgresql (package postgresql)"
runas=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    if id postgres >/dev/null 2>&1; then runas=postgres; else runas=nobody; fi
    runuser -u "$runas" -- true 2>/dev/null ||
        skip "running as root where no unprivileged user can be switched to (inside a user namespace?)"
fi

dir=$(mktemp -d "${TMPDIR:-/tmp}/zelkpg.XXXXXX")
chmod 755 "$dir"
echo "$runas" > "$dir/owner"
[ "$(id -u)" -eq 0 ] && chown "$runas" "$dir"
ln -s "$dir" "$state"

as_user "$bindir/initdb" -D "$dir/data" -A trust -U postgres -E UTF8 --locale=C --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    exit 1
}
# One role logs in with a password (the tests that keep it out of logs); everyone else is trusted.
hba="$dir/data/pg_hba.conf"
{ echo "local all zelk_pw scram-sha-256"; cat "$hba"; } > "$dir/hba.tmp"
cat "$dir/hba.tmp" > "$hba"
rm -f "$dir/hba.tmp"

as_user "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-k $dir -p $port -c listen_addresses='' -c fsync=off" start >/dev/null || {
    cat "$dir/server.log" >&2
    exit 1
}
psql_() { psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres "$@"; }
for db in pardo other; do
    psql_ -d postgres -c "CREATE DATABASE $db" >/dev/null
    psql_ -d "$db" -f "$here/sql/grid_stub.sql" >/dev/null
done
echo "pg_server.sh: server on $dir/.s.PGSQL.$port"
