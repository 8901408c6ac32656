# Shared by the benchmarks that crawl generated_site: sourced after $build is set.
program=$PWD/$build/app/vorrabine
generator=$PWD/$build/tests/bench/generated_site
site_pid=

# start_site FOLDER PAGES SECTIONS [PORT]: serves a generated site (on PORT when given);
# sets site_url. Its counts go to FOLDER/stats when it stops.
start_site() {
    local folder=$1
    mkdir -p "$folder"
    rm -f "$folder/port"
    if [ -n "${4:-}" ]; then
        GENERATED_SITE_PORT=$4 "$generator" "$folder/port" "$2" "$3" "$folder/stats" &
    else
        "$generator" "$folder/port" "$2" "$3" "$folder/stats" &
    fi
    site_pid=$!
    for _ in $(seq 200); do
        [ -s "$folder/port" ] && break
        sleep 0.05
    done
    site_url="http://127.0.0.1:$(cat "$folder/port")/"
}

stop_site() {
    if [ -n "$site_pid" ]; then
        kill "$site_pid" 2>/dev/null || true
        wait "$site_pid" 2>/dev/null || true
        site_pid=
    fi
}

# write_settings FOLDER THREADS: the settings of a crawl into FOLDER/sites.
write_settings() {
    mkdir -p "$1/config/Tallmoor"
    printf '[Software%%5CTallmoor%%5CVorrabine%%5CGeneral]\nSave%%20Directory=%s\nThreads=dword:%08x\nWorker%%20Pause=dword:00000000\nKeep%%20Crawl%%20State=dword:%08x\n' \
        "$1/sites" "$2" "${VORRABINE_BENCH_KEEP_STATE:-1}" > "$1/config/Tallmoor/current_user.ini"
}
