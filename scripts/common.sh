# Shared by scripts/test and scripts/run: packages, build, and a private PostgreSQL cluster.
# shellcheck shell=bash

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${VELKA_BUILD_DIR:-$ROOT/build}"
PG_BIN="/usr/lib/postgresql/15/bin"

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev libqt5xml5 libqt5test5 libquazip1-qt5-dev libeigen3-dev zlib1g-dev libssl-dev libxxhash-dev
  libgtest-dev libgmock-dev libbenchmark-dev libqcustomplot-dev libcgal-dev libnanoflann-dev
  libpq-dev postgresql-15 postgresql-15-postgis-3 postgresql-client-15
  fonts-dejavu-core xvfb xauth qttranslations5-l10n
)
# Only the tests need these: they check that drawings and reports written
# here open in other programs (ezdxf reads drawings back, and its drawing add-on, on matplotlib,
# draws the pictures the view is compared with), fuzz the drawing reader (clang's libFuzzer) and
# switch to a locale that writes numbers with a decimal comma. The fonts are those a Debian desktop
# brings with LibreOffice, so that reports are laid out as a reader's machine lays them out.
TEST_PACKAGES=(librecad libreoffice-writer-nogui poppler-utils clang libclang-rt-14-dev locales python3-ezdxf python3-matplotlib python3-shapely
  fonts-liberation fonts-liberation2 fonts-dejavu-extra fonts-urw-base35 fonts-noto-mono fonts-droid-fallback)

# Only the benchmarks need these: the anchors some of them are measured against
# in the same run (python-docx writes the deformation table beside the engine,
# GDAL grids and contours the marks beside the deformation map).
BENCH_PACKAGES=(python3-docx gdal-bin python3-ezdxf)

log() { printf '\033[1m==> %s\033[0m\n' "$*" >&2; }

# install_packages PACKAGE...: installs those that are missing.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build [TARGET...]: configures and builds the given targets, or everything
# (tests, benchmarks and fuzzers included) when none is given.
build() {
  local jobs
  jobs="${VELKA_JOBS:-$(nproc)}"
  export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
  log "Configuring in $BUILD_DIR"
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${VELKA_BUILD_TYPE:-Release}" \
    -DVELKA_UNITY_BUILD="$([ "${VELKA_UNITY:-1}" = 0 ] && echo OFF || echo ON)" >/dev/null
  if [ $# -eq 0 ]; then
    log "Building everything ($jobs jobs)"
    cmake --build "$BUILD_DIR" -j "$jobs"
  else
    log "Building $* ($jobs jobs)"
    cmake --build "$BUILD_DIR" -j "$jobs" --target "$@"
  fi
}

# What the host needs to run with the module: the host program, the module and
# the files beside it (resources, packed report templates and the icon library,
# which the module's target depends on).
RUN_TARGETS=(cadhost velka)

# Runs a command as the cluster's owner: the postgres user when we are root.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

port_in_use() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local port
  for _ in $(seq 1 200); do
    port=$(( 20000 + RANDOM % 30000 ))
    port_in_use "$port" || { echo "$port"; return 0; }
  done
  return 1
}

# init_cluster DATADIR SUPERUSER PASSWORD_FILE: a scram-authenticated cluster
# that listens on 127.0.0.1 only.
init_cluster() {
  local data="$1" user="$2" pwfile="$3"
  as_pg "$PG_BIN/initdb" -D "$data" -U "$user" --pwfile="$pwfile" \
    --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
}

# start_cluster DATADIR PORT LOGFILE [SERVER_OPTION...]: the server keeps
# PostgreSQL's durable defaults; only a throw-away cluster passes options that
# trade durability for speed (such as -c fsync=off).
start_cluster() {
  local data="$1" port="$2" logfile="$3"
  shift 3
  as_pg "$PG_BIN/pg_ctl" -D "$data" -l "$logfile" -w -t 60 \
    -o "-p $port -c listen_addresses=127.0.0.1 -k $data -c max_connections=200 $*" start >/dev/null
}

# start_cluster_on_free_port DATADIR LOGFILE ARGS...: starts the cluster on a
# free port and prints it; a start that fails (a port taken meanwhile by a
# parallel run) is tried again on another port. On failure the end of the
# server's log goes to stderr.
start_cluster_on_free_port() {
  local data="$1" logfile="$2" port
  shift 2
  for _ in 1 2 3 4 5; do
    port="$(free_port)" || break
    if start_cluster "$data" "$port" "$logfile" "$@" 2>/dev/null; then echo "$port"; return 0; fi
  done
  echo "PostgreSQL did not start; the end of its log ($logfile):" >&2
  tail -20 "$logfile" >&2
  return 1
}

# cluster_start_failed PORT PORTFILE LOGFILE: says on stderr why the user's
# server did not start and what to do: the port it listens on is taken by
# another program (named when the system tells), or the end of its log. The
# port stays as it is: the user's projects keep it in their connection.
cluster_start_failed() {
  local port="$1" portfile="$2" logfile="$3" who=""
  if port_in_use "$port"; then
    who="$(ss -Hltnp "sport = :$port" 2>/dev/null | grep -o 'users:((.*))' | head -1 || true)"
    cat >&2 <<TAKEN

  PostgreSQL did not start: port $port of 127.0.0.1 is taken by another program${who:+ ($who)}.
  The server's log: $logfile
  Either stop that program and run this again, or give the server another port:
  write a free port number into $portfile and run this again (projects made
  with port $port then need their connection's port changed to the new one).

TAKEN
    return 0
  fi
  cat >&2 <<FAILED

  PostgreSQL did not start on 127.0.0.1:$port. The end of its log ($logfile):
FAILED
  tail -20 "$logfile" >&2 2>/dev/null || true
  printf '\n  Mend what the log names and run this again.\n\n' >&2
}

stop_cluster() {
  as_pg "$PG_BIN/pg_ctl" -D "$1" -m fast -w stop >/dev/null 2>&1 || true
}

# psql_as HOST PORT USER PASSWORD DB ARGS...
psql_as() {
  local host="$1" port="$2" user="$3" pass="$4" db="$5"
  shift 5
  PGPASSWORD="$pass" psql -X -q -v ON_ERROR_STOP=1 "hostaddr=$host port=$port user=$user dbname=$db" "$@"
}

# The template every project database is made from: resources/database.sql sent
# as one simple query, as project creation sends it.
create_template_db() {
  local port="$1" user="$2" pass="$3" name="$4"
  psql_as 127.0.0.1 "$port" "$user" "$pass" postgres -c "CREATE DATABASE \"$name\""
  psql_as 127.0.0.1 "$port" "$user" "$pass" "$name" -c "$(cat "$ROOT/resources/database.sql")"
}

# start_test_cluster WORKDIR: initialises and starts a throw-away cluster in
# WORKDIR/data (its log WORKDIR/postgres.log), makes the template database the
# tests and benchmarks copy, and exports the VELKA_TEST_PG* variables they read.
# Its data is thrown away afterwards: speed counts, not surviving a crash. The
# caller stops it with stop_cluster "$VELKA_TEST_PGDATA" and removes WORKDIR.
start_test_cluster() {
  local work="$1" user="velka_test" pass port
  pass="$(head -c 18 /dev/urandom | base64 | tr -d '/+=')"
  printf '%s\n' "$pass" > "$work/pwfile"
  mkdir -p "$work/data"
  if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$work"; fi
  init_cluster "$work/data" "$user" "$work/pwfile"
  port="$(start_cluster_on_free_port "$work/data" "$work/postgres.log" -c fsync=off)"
  create_template_db "$port" "$user" "$pass" velka_template
  export VELKA_TEST_PGHOST=127.0.0.1 VELKA_TEST_PGPORT="$port" VELKA_TEST_PGUSER="$user" \
         VELKA_TEST_PGPASSWORD="$pass" VELKA_TEST_TEMPLATE=velka_template VELKA_TEST_REQUIRE_DB=1 \
         VELKA_TEST_PGDATA="$work/data" VELKA_TEST_PGLOG="$work/postgres.log" VELKA_TEST_PGBIN="$PG_BIN"
}
