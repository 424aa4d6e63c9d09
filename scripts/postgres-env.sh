# Sourced by the test scripts: starts the local PostgreSQL server that the
# database tests use (scripts/setup.sh installs it), makes sure its test role
# and database exist, and exports the PG* variables that lead the tests to it.
#   source scripts/postgres-env.sh
# Leaves the variables unset, with a note on standard error, when no server
# can be started; the PostgreSQL test cases then skip, naming why.
tavrix_pg_setup() {
  local sudo_cmd=() as_postgres
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  as_postgres=("${sudo_cmd[@]}" runuser -u postgres --)
  [ "$(id -u)" -ne 0 ] && as_postgres=(sudo -u postgres)
  if ! command -v pg_lsclusters >/dev/null; then
    echo "postgres-env: PostgreSQL is not installed (run scripts/setup.sh)" >&2
    return 1
  fi
  local cluster version name port status
  cluster=$(pg_lsclusters -h | head -n 1)
  if [ -z "$cluster" ]; then
    version=$(ls /usr/lib/postgresql | sort -V | tail -n 1)
    "${sudo_cmd[@]}" pg_createcluster "$version" main >/dev/null
    cluster=$(pg_lsclusters -h | head -n 1)
  fi
  read -r version name port status _ <<<"$cluster"
  if [ "$status" != online ]; then
    "${sudo_cmd[@]}" pg_ctlcluster "$version" "$name" start || {
      echo "postgres-env: cannot start the PostgreSQL cluster $version/$name" >&2
      return 1
    }
  fi
  local psql=("${as_postgres[@]}" psql --port "$port" -v ON_ERROR_STOP=1 -qtAX)
  if [ "$("${psql[@]}" -c "SELECT 1 FROM pg_roles WHERE rolname = 'tavrix_test'")" != 1 ]; then
    "${psql[@]}" -c "CREATE ROLE tavrix_test LOGIN CREATEDB PASSWORD 'tavrix_test'" >/dev/null
  fi
  if [ "$("${psql[@]}" -c "SELECT 1 FROM pg_database WHERE datname = 'tavrix_test'")" != 1 ]; then
    "${psql[@]}" -c "CREATE DATABASE tavrix_test OWNER tavrix_test" >/dev/null
  fi
  export PGHOST=localhost PGPORT="$port" PGUSER=tavrix_test PGPASSWORD=tavrix_test PGDATABASE=tavrix_test
}
tavrix_pg_setup || true
unset -f tavrix_pg_setup
