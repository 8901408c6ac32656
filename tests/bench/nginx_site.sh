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
# access_log of its own) into the server block. $NGINX_LISTEN_OPTIONS, when set, ends the
# listen line ("ssl http2").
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
        listen 127.0.0.1:$port ${NGINX_LISTEN_OPTIONS:-};
        root $root;
        disable_symlinks off;
        $server_directives
    }
}
CONF
    nginx -c "$work/nginx/nginx.conf"
    sleep 0.5
}

# make_test_ca FOLDER: a certificate authority made for one run (FOLDER/ca.pem) and a
# certificate it signed for 127.0.0.1 (FOLDER/server.pem, FOLDER/server.key). Programs are
# told to trust the authority for that run only; the system's store is never changed.
make_test_ca() {
    local dir=$1
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=Vorrabine bench CA" \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$dir/server.key" -out "$dir/server.csr" 2>/dev/null
    printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" -CAcreateserial \
        -days 1 -extfile "$dir/server.ext" -out "$dir/server.pem" 2>/dev/null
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
