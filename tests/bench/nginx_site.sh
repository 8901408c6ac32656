# Sourced by the benchmark scripts. install_missing PACKAGE... installs with apt-get the
# Debian packages that are not installed yet.
install_missing() {
    local need=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
    done
    [ ${#need[@]} -gt 0 ] || return 0
    local sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
}

# serve_site ROOT WORK [HTTP [SERVER]] starts nginx on
# a free port of 127.0.0.1 serving the folder ROOT, with its files under WORK/nginx, and
# sets $port. HTTP directives ("gzip on;") go into the http block, SERVER ones (an
# access_log of its own) into the server block.
serve_site() {
    local root=$1 work=$2 directives=${3:-} server_directives=${4:-}
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    mkdir -p "$work/nginx"
    cat > "$work/nginx/nginx.conf" <<CONF
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    access_log off;
    $directives
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:$port;
        root $root;
        disable_symlinks off;
        $server_directives
    }
}
CONF
    nginx -c "$work/nginx/nginx.conf"
    sleep 0.5
}

# bench_program sets $program to $VORRABINE_PROGRAM when given, otherwise to a Release
# build of vorrabine made in build-bench.
bench_program() {
    program=${VORRABINE_PROGRAM:-}
    [ -z "$program" ] || return 0
    cmake --preset bench >/dev/null
    cmake --build build-bench --target vorrabine >/dev/null
    program=$PWD/build-bench/app/vorrabine
}
